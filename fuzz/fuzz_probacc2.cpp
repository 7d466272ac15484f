// Fuzz target: probacc2_eval through a real argument frame, as the host
// calls it.
//
// Input: one byte for the argument count (6 + bit 0), the arguments as in
// fuzz_support.h, then one byte the host fills its own frame bytes with and
// one initial flag byte per slot (bit 0 cleared, so that the routine's mark
// shows). The frame, the values and the result slot are separate heap blocks
// of exactly their size, so that the address sanitizer sees any access
// beyond them.
//
// Invariants checked on every call:
//  - the status is STATUS_OK, STATUS_BAD_ARGUMENT or STATUS_INVALID_ARGUMENT;
//  - no frame byte changes except flag bytes, and no argument value changes;
//  - STATUS_INVALID_ARGUMENT or-s bit 0 into exactly one flag byte, and the
//    other statuses change no flag byte;
//  - the screening and plan checks, applied here from their rules, predict
//    every validation failure: its status, the argument flagged, and
//    MISSING_VALUE left in the result; a call that passes validation returns
//    STATUS_OK or STATUS_BAD_ARGUMENT;
//  - STATUS_OK leaves a finite value in [0, 1] (the result is clamped), and the
//    exact results of the settled cases (p = 0 or D = 0 give 1, p = 1 or
//    D = N give 0, a first-stage acceptance number at or above the largest
//    possible first-sample count gives exactly 1);
//  - the lot-size model with N <= 2147483647 never fails, since hyper_cdf
//    accepts every lot of that size and the model only asks for points
//    inside the support; nor does the binomial model with n1 and n2 at most
//    2147483647, since no beta_ratio parameter can then exceed that bound;
//  - STATUS_BAD_ARGUMENT after validation leaves MISSING_VALUE or a partial
//    sum, not clamped, within [-tol, 1 + tol] (see below);
//  - every kernel path the machine has (the one-at-a-time reference kernels,
//    2 SSE2 lanes, 4 AVX2 lanes) gives the call's status and result bits;
//  - no platform exception is raised (a resuming handler records any);
//  - the call ends within the time bound of fuzz_support.h (1 s).
//
// Plans that are slow by design are left to bench/bench_adversarial.cpp. The
// walk takes at most the counts within about 40 standard deviations of the
// mode of x1, with at most one second-stage kernel call each, and only the
// counts whose second stage is not settled by the range tests need one; a
// beta_ratio call is at most 399 passes, a hyper_cdf call at most about 40
// standard deviations of x2 of summation steps. Plans of both samples near
// 2^31 reach a few seconds (binomial) to half a minute (lot size) a call in
// the release build that way. The harness bounds that work from the plan
// (work_fits below) and does not call the routine for a plan above 2^16
// beta_ratio calls or 2^30 summation steps by that count. The count runs
// 5 to 50 times above the work actually done (the walk ends and skips the
// kernel once the terms no longer change the sum, about 8 standard
// deviations either side of the mode, and so does each summation), and
// plans at those limits take up to about 0.2 s in the instrumented build;
// every plan the harness calls must meet the bound.
// TIRSOLEK_FUZZ_ALL_PLANS=1 calls the routine for every plan.
//
// Tolerance. Both models form their first term from a sum of log-gamma
// values of size up to (M + 1) ln(M + 1), M the lot size N or the first
// sample size n1, which cancel to a logarithm of a probability; each is
// rounded to half an ulp, so the term carries a relative error of about
// 1e-15 M ln M, and the walk's ratios add about 2e-16 per count. A partial
// sum can therefore leave [0, 1] by that much (a few 1e-10
// for lots of 1e5). The harness allows tol = 1e-11 + 1e-14 (M + 1) ln(M + 2),
// about ten times the estimate.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "module/host_abi.h"
#include "module/module.h"
#include "numeric/host_values.h"
#include "numeric/kernel_lanes.h"
#include "probacc2/probacc2.h"

namespace {

enum class Expect { Passes, Bad, Invalid };

struct Prediction {
    Expect kind;
    int flagged;  // 1-based, for Invalid
};

bool exponent_all_ones(double v) { return (fuzz::bits_of(v) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull; }

// The documented screening (position order: non-finite, then negative) and
// plan checks on the truncated values.
Prediction predict(double const* v, int count) {
    for (int i = 0; i < count; ++i) {
        if (exponent_all_ones(v[i])) return {Expect::Bad, 0};
        if (v[i] < 0.0) return {Expect::Invalid, i + 1};
    }
    const double c1 = std::floor(v[0]), r1 = std::floor(v[1]), c2 = std::floor(v[2]);
    const double n1 = std::floor(v[3]), n2 = std::floor(v[4]);
    if (c1 + 1.0 >= r1) return {Expect::Invalid, 2};
    if (c1 >= c2) return {Expect::Invalid, 3};
    if (n1 < 1.0) return {Expect::Invalid, 4};
    if (n2 < 1.0) return {Expect::Invalid, 5};
    if (count == 6) {
        if (v[5] > 1.0) return {Expect::Invalid, 6};
    } else {
        const double D = std::floor(v[5]), N = std::floor(v[6]);
        if (N < n1 + n2 || N < D) return {Expect::Invalid, 7};
    }
    return {Expect::Passes, 0};
}

double tolerance(double M) { return 1e-11 + 1e-14 * (M + 1.0) * std::log(M + 2.0); }

double overlap(double lo1, double hi1, double lo2, double hi2) {
    const double lo = lo1 > lo2 ? lo1 : lo2;
    const double hi = hi1 < hi2 ? hi1 : hi2;
    return hi >= lo ? hi - lo + 1.0 : 0.0;
}

// An upper bound on the walk's second-stage work, for a plan that passes
// validation: the counts inside the window of 40 standard deviations around
// the mode of x1 (the run the walk can take), inside the walk's range and
// with a second stage that needs a kernel, times the cost of one kernel call
// (1 for beta_ratio, its pass limit bounding it; the summation steps for
// hyper_cdf). Returns false when that exceeds what fits the time bound.
bool work_fits(double const* v, int count) {
    const double c1 = std::floor(v[0]), r1 = std::floor(v[1]), c2 = std::floor(v[2]);
    const double n1 = std::floor(v[3]), n2 = std::floor(v[4]);
    if (count == 6) {
        const double p = v[5];
        const double mode = std::floor((n1 + 1.0) * p);
        const double window = 40.0 * std::sqrt(n1 * p * (1.0 - p)) + 2.0;
        const double first = std::fmin(std::fmin(r1 - 1.0, n1), mode + window);
        const double last = std::fmax(c1 + 1.0, mode - window);
        // A kernel for 0 <= c2 - k < n2.
        return overlap(last, first, c2 - n2 + 1.0, c2) <= 65536.0;
    }
    const double D = std::floor(v[5]), N = std::floor(v[6]);
    if (D == 0.0 || D == N) return true;
    const double f = D / N;
    auto spread = [&](double n) { return std::sqrt(n * f * (1.0 - f) * (N - n) / (N > 1.0 ? N - 1.0 : 1.0)); };
    const double lower1 = std::fmax(0.0, (n1 - N) + D), upper1 = std::fmin(D, n1);
    const double lower2 = std::fmax(0.0, (n2 - N) + D), upper2 = std::fmin(D, n2);
    const double mode = std::floor((n1 + 1.0) * (D + 1.0) / (N + 2.0));
    const double window = 40.0 * spread(n1) + 2.0;
    const double first = std::fmin(std::fmin(r1 - 1.0, upper1), mode + window);
    const double last = std::fmax(std::fmax(c1 + 1.0, lower1), mode - window);
    // A kernel for lower2 <= c2 - k <= upper2; each sums at most about 40
    // standard deviations of x2 (and never more than the support).
    const double calls = overlap(last, first, c2 - upper2, c2 - lower2);
    const double steps = std::fmin(40.0 * spread(n2) + 2.0, upper2 - lower2 + 1.0);
    return calls * steps <= 1073741824.0;
}

bool call_every_plan() {
    static const bool all = [] {
        char const* text = std::getenv("TIRSOLEK_FUZZ_ALL_PLANS");
        return text != nullptr && text[0] == '1';
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::install_resuming_fpe_handler();
    fuzz::ByteReader in{data, size};

    const int count = 6 + (in.u8() & 1);
    fuzz::Inputs inputs{"PROBACC2", {}, count};
    for (int i = 0; i < count; ++i) inputs.values[i] = fuzz::draw_double(in, inputs.values, i);
    const std::uint8_t fill = in.u8();

    // The frame as the host lays it out: its own bytes filled, the count at
    // 0x20, one 16-byte slot per argument from 0x28 on.
    const std::size_t frame_size = ARGUMENT_FRAME_SLOTS_OFFSET + sizeof(ArgumentSlot) * count;
    auto* const frame = new unsigned char[frame_size];
    auto* const values = new double[count];
    auto* const result = new double;
    std::memset(frame, fill, frame_size);
    std::memcpy(frame + offsetof(ArgumentFrame, count), &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        values[i] = inputs.values[i];
        unsigned char* slot = frame + ARGUMENT_FRAME_SLOTS_OFFSET + sizeof(ArgumentSlot) * i;
        slot[offsetof(ArgumentSlot, flags)] = static_cast<unsigned char>(in.u8() & ~ARGUMENT_FLAG_MARK);
        double const* pointer = &values[i];
        std::memcpy(slot + offsetof(ArgumentSlot, value), &pointer, sizeof pointer);
    }
    *result = fuzz::from_bits(0x5A5A5A5A5A5A5A5Aull ^ fill);  // whatever the host had there before

    unsigned char before[ARGUMENT_FRAME_SLOTS_OFFSET + sizeof(ArgumentSlot) * 7];
    std::memcpy(before, frame, frame_size);

    const Prediction want = predict(inputs.values, count);
    if (want.kind == Expect::Passes && !call_every_plan() && !work_fits(inputs.values, count)) {
        delete result;
        delete[] values;
        delete[] frame;
        return 0;
    }

    fuzz::reset_raised();
    const fuzz::Clock clock;
    const std::int32_t status = probacc2_eval(reinterpret_cast<ArgumentFrame*>(frame), result);
    fuzz::check_time(inputs, clock);
    const double r = *result;

    if (fuzz::g_raised_count != 0)
        fuzz::finding(inputs, "platform exception 0x%08x raised", static_cast<unsigned>(fuzz::g_raised_code));
    if (status != STATUS_OK && status != STATUS_BAD_ARGUMENT && status != STATUS_INVALID_ARGUMENT)
        fuzz::finding(inputs, "status %d is none of the three codes", status);

    // Frame bytes and values; flag bytes may only gain bit 0.
    int marked = 0;
    for (std::size_t b = 0; b < frame_size; ++b) {
        const bool flag_byte = b >= ARGUMENT_FRAME_SLOTS_OFFSET &&
                               (b - ARGUMENT_FRAME_SLOTS_OFFSET) % sizeof(ArgumentSlot) == offsetof(ArgumentSlot, flags);
        if (frame[b] == before[b]) continue;
        if (!flag_byte) fuzz::finding(inputs, "frame byte 0x%zx changed: 0x%02x -> 0x%02x", b, before[b], frame[b]);
        if (frame[b] != (before[b] | ARGUMENT_FLAG_MARK))
            fuzz::finding(inputs, "flag byte 0x%zx changed beyond bit 0: 0x%02x -> 0x%02x", b, before[b], frame[b]);
        ++marked;
    }
    for (int i = 0; i < count; ++i)
        if (!fuzz::same_bits(values[i], inputs.values[i])) fuzz::finding(inputs, "argument %d was written", i + 1);
    if (status == STATUS_INVALID_ARGUMENT && marked != 1)
        fuzz::finding(inputs, "STATUS_INVALID_ARGUMENT with %d flags set", marked);
    if (status != STATUS_INVALID_ARGUMENT && marked != 0)
        fuzz::finding(inputs, "status %d with %d flags set", status, marked);

    // Validation, predicted from its rules.
    int flagged = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t b = ARGUMENT_FRAME_SLOTS_OFFSET + sizeof(ArgumentSlot) * i + offsetof(ArgumentSlot, flags);
        if (frame[b] != before[b]) flagged = i + 1;
    }
    if (want.kind != Expect::Passes && !fuzz::is_missing(r))
        fuzz::finding(inputs, "validation failure left 0x%016llx, not MISSING_VALUE",
                      static_cast<unsigned long long>(fuzz::bits_of(r)));
    if (want.kind == Expect::Bad && status != STATUS_BAD_ARGUMENT)
        fuzz::finding(inputs, "non-finite argument: status %d, want STATUS_BAD_ARGUMENT", status);
    if (want.kind == Expect::Invalid && (status != STATUS_INVALID_ARGUMENT || flagged != want.flagged))
        fuzz::finding(inputs, "status %d flagging argument %d, want STATUS_INVALID_ARGUMENT on argument %d", status,
                      flagged, want.flagged);
    if (want.kind == Expect::Passes && status == STATUS_INVALID_ARGUMENT)
        fuzz::finding(inputs, "a plan that passes validation was refused on argument %d", flagged);

    if (want.kind == Expect::Passes) {
        const double c1 = std::floor(inputs.values[0]);
        const double n1 = std::floor(inputs.values[3]);
        const bool binomial = count == 6;
        const double p = inputs.values[5];
        const double D = std::floor(inputs.values[5]);
        const double N = std::floor(inputs.values[6]);
        const double tol = tolerance(binomial ? n1 : N);
        const bool in_range = fuzz::is_finite(r) && r >= -tol && r <= 1.0 + tol;

        if (status == STATUS_OK) {
            if (!(r >= 0.0 && r <= 1.0)) fuzz::finding(inputs, "STATUS_OK with %.17g outside [0, 1]", r);
            double exact = -1.0;
            if (binomial) {
                if (p == 0.0) exact = 1.0;
                else if (p == 1.0) exact = 0.0;
                else if (c1 >= n1) exact = 1.0;
            } else {
                if (D == 0.0) exact = 1.0;
                else if (D == N) exact = 0.0;
                else if (c1 >= (D < n1 ? D : n1)) exact = 1.0;
            }
            if (exact >= 0.0 && r != exact) fuzz::finding(inputs, "settled case gave %.17g, want %g", r, exact);
        } else {
            if (!fuzz::is_missing(r) && !in_range)
                fuzz::finding(inputs, "STATUS_BAD_ARGUMENT left %.17g, neither MISSING_VALUE nor a partial sum", r);
            if (!binomial && N <= 2147483647.0)
                fuzz::finding(inputs, "lot-size model failed on a lot hyper_cdf accepts");
            if (binomial && n1 <= 2147483647.0 && std::floor(inputs.values[4]) <= 2147483647.0)
                fuzz::finding(inputs, "binomial model failed with both sample sizes within beta_ratio's bound");
        }
    }

    for (KernelPath path : {KernelPath::Reference, KernelPath::Lanes2, KernelPath::Lanes4}) {
        if (!kernel_path_available(path)) continue;
        const Probacc2Outcome other = evaluate_probacc2_on(inputs.values, count, path);
        if (other.status != status || !fuzz::same_bits(other.value, r))
            fuzz::finding(inputs, "kernel path %d gives status %d and 0x%016llx, the call %d and 0x%016llx",
                          static_cast<int>(path), other.status, static_cast<unsigned long long>(fuzz::bits_of(other.value)),
                          status, static_cast<unsigned long long>(fuzz::bits_of(r)));
    }

    delete result;
    delete[] values;
    delete[] frame;
    return 0;
}
