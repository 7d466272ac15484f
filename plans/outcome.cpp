/*
 * Turns the raw result of one evaluation call into an Outcome and renders Outcomes as text.
 * judge_call maps the returned status to a kind and, for a refusal, works out the reason again
 * from the argument values, because the status alone does not carry it. wrong_count and
 * raised_exception build Outcomes for calls that end in those other ways. refusal_text and
 * describe then read the stored position, count, reason and status, so the count must be the one
 * the call was made with. Positions are 1-based throughout, and no state is kept between calls.
 */
#include "plans/outcome.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <vector>

#include "numeric/host_values.h"
#include "numeric/limits.h"
#include "text/numbers.h"

namespace plans {

using text::shortest;

namespace {

// Why the routine flagged an argument, judged on the values as it judges
// them: negative first, then the plan checks on the whole parts.
std::string invalid_reason(double const* a, int count, int position) {
    // Must come before any read of a[position - 1]. The array must also hold at least five values,
    // since the whole parts of the plan are taken whatever the position.
    if (position < 1 || position > count) return "the module refused an argument without naming it";
    const double v = a[position - 1];
    // Tested on the unrounded value, so -0.3 is reported as itself and not as its floor, -1; a
    // negative zero passes.
    if (v < 0.0) return "the value must not be negative (here " + shortest(v) + ")";

    // + 0.0 shows a negative zero as 0.
    auto whole = [&](int k) { return std::floor(a[k - 1]) + 0.0; };
    const double c1 = whole(1), r1 = whole(2), c2 = whole(3), n1 = whole(4), n2 = whole(5);
    switch (position) {
        case 2:
            // With r1 = c1 + 1 no count lies strictly between the two, so no second sample could
            // be drawn: c1 = 2.9 and r1 = 3.9 become 2 and 3, and 3 >= 3 is refused, while r1 = 4
            // leaves the count 3.
            if (c1 + 1.0 >= r1)
                return "the rejection number must be at least c1 + 2 (here c1 = " + shortest(c1) +
                       ", r1 = " + shortest(r1) + ")";
            break;
        case 3:
            if (c1 >= c2)
                return "c2 must be greater than c1 (here c1 = " + shortest(c1) + ", c2 = " + shortest(c2) + ")";
            break;
        case 4:
            if (n1 < 1.0) return "the first sample size must be at least 1 (here n1 = " + shortest(n1) + ")";
            break;
        case 5:
            if (n2 < 1.0) return "the second sample size must be at least 1 (here n2 = " + shortest(n2) + ")";
            break;
        case 6:
            // Only with six arguments is the sixth p; with seven it is D, which may exceed 1 and
            // falls through to the general text.
            if (count == 6 && v > 1.0) return "p must not exceed 1 (here p = " + shortest(v) + ")";
            break;
        case 7: {
            const double D = whole(6), N = whole(7);
            if (N < n1 + n2 || N < D)
                return "the lot size must be at least n1 + n2 and at least D (here n1 + n2 = " +
                       shortest(n1 + n2) + ", D = " + shortest(D) + ", N = " + shortest(N) + ")";
            break;
        }
        default: break;
    }
    // Reached when no check above explains the flag, for instance a nonnegative c1.
    return "the value is outside the range the function can evaluate (here " + shortest(v) + ")";
}

std::string not_finite_reason(double v) {
    // Compared by bits because a NaN is unequal even to itself, and before isnan so that the
    // marker keeps its own text.
    if (std::bit_cast<std::uint64_t>(v) == MISSING_VALUE_BITS) return "the value is missing";
    if (std::isnan(v)) return "the value is not finite (here nan)";
    return "the value is not finite (here " + shortest(v) + ")";
}

}  // namespace

Outcome judge_call(double const* args, int count, std::int32_t status, double value, int marked) {
    Outcome o;
    o.count = count;
    o.status = status;
    o.value = value;
    switch (status) {
        case STATUS_OK:
            o.kind = OutcomeKind::Ok;
            return o;
        case STATUS_INVALID_ARGUMENT:
            o.kind = OutcomeKind::Invalid;
            o.position = marked;
            o.reason = invalid_reason(args, count, marked);
            return o;
        case STATUS_BAD_ARGUMENT:
            o.kind = OutcomeKind::Bad;
            // The routine screens the arguments in position order, so the
            // first non-finite one is the one it stopped at.
            for (int i = 0; i < count; ++i)
                if (!std::isfinite(args[i])) {
                    o.position = i + 1;
                    o.reason = not_finite_reason(args[i]);
                    return o;
                }
            // Every argument is finite here, so no position is set and refusal_text names no
            // argument.
            o.reason =
                "the evaluation failed: the model cannot evaluate this plan (counts, sample sizes and lot "
                "sizes above " + shortest(LARGEST_PARAMETER) + " are out of its reach)";
            return o;
        default:
            o.kind = OutcomeKind::Bad;
            o.reason = "the module returned an unknown status";
            return o;
    }
}

Outcome wrong_count(int count, int min_args, int max_args) {
    Outcome o;
    o.kind = OutcomeKind::WrongCount;
    o.count = count;
    o.reason = std::string(FUNCTION_NAME) + " takes " + std::to_string(min_args) + " to " + std::to_string(max_args) +
               " arguments, not " + std::to_string(count);
    return o;
}

Outcome raised_exception(int count, std::int32_t status, unsigned code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    Outcome o;
    o.kind = OutcomeKind::Bad;
    o.count = count;
    o.status = status;
    o.reason = std::string("the evaluation raised the platform exception ") + text;
    return o;
}

std::string_view argument_name(int position, int count) {
    static constexpr std::string_view plan[5] = {"c1", "r1", "c2", "n1", "n2"};
    if (position >= 1 && position <= 5) return plan[position - 1];
    if (position == 6) return count == 6 ? "p" : "D";
    if (position == 7) return "N";
    return "?";
}

std::string status_name(std::int32_t status) {
    switch (status) {
        case STATUS_OK: return "ok";
        case STATUS_BAD_ARGUMENT: return "bad argument";
        case STATUS_INVALID_ARGUMENT: return "invalid argument";
        default: return "unknown status";
    }
}

// Position 2 gives "argument 2 (r1) refused: " before the reason; without a positive position the
// reason stands alone.
std::string refusal_text(Outcome const& o) {
    std::string out;
    if (o.position > 0)
        out = "argument " + std::to_string(o.position) + " (" + std::string(argument_name(o.position, o.count)) +
              ") refused: ";
    return out + o.reason;
}

std::string describe(Outcome const& o) {
    return refusal_text(o) + "; status " + std::to_string(o.status) + " (" + status_name(o.status) + ")";
}

}  // namespace plans
