/*
 * Finds and loads the module, calls PROBACC2 in it, and turns each result into an Outcome with an
 * exit code and, on failure, a reason in words. ModuleSession::open must succeed before evaluate,
 * which uses the function found there without checking it. After a call, recorded platform
 * exceptions are looked at first and the status second. The routine itself decides which arguments
 * it accepts; invalid_reason and not_finite_reason work out afterwards what to say about a
 * refusal.
 */
#include "cli/evaluation.h"

#include <cmath>
#include <cstdio>

#include "cli/arguments.h"
#include "cli/format.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace cli {

namespace {

// Why the routine flagged an argument, judged on the values as it judges
// them: negative first, then the plan checks on the whole parts.
std::string invalid_reason(std::vector<double> const& a, int position) {
    // The lambda below reads the first five values whatever the position, so a must hold at least
    // five. Position 0, meaning that no argument was flagged, gets the general message.
    const int count = static_cast<int>(a.size());
    if (position < 1 || position > count) return "the module refused an argument without naming it";
    const double v = a[position - 1];
    if (v < 0.0) return "the value must not be negative (here " + shortest(v) + ")";

    // + 0.0 shows a negative zero as 0.
    auto whole = [&](int k) { return std::floor(a[k - 1]) + 0.0; };
    // The checks and the messages use whole parts: c1 = 1.9 and r1 = 2.5 count as 1 and 2, and
    // since 1 + 1 >= 2, r1 is refused. A case whose own check does not hold falls through to the
    // general message at the end.
    const double c1 = whole(1), r1 = whole(2), c2 = whole(3), n1 = whole(4), n2 = whole(5);
    switch (position) {
        case 2:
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
            // Position 6 is p only in the six-argument form; with seven arguments it is D, which
            // may exceed 1.
            if (count == 6 && v > 1.0) return "p must not exceed 1 (here p = " + shortest(v) + ")";
            break;
        case 7: {
            // With n1 = 50, n2 = 50, D = 5 and N = 80, the lot is smaller than the 100 items the
            // two samples need, so N is refused.
            const double D = whole(6), N = whole(7);
            if (N < n1 + n2 || N < D)
                return "the lot size must be at least n1 + n2 and at least D (here n1 + n2 = " +
                       shortest(n1 + n2) + ", D = " + shortest(D) + ", N = " + shortest(N) + ")";
            break;
        }
        default: break;
    }
    return "the value is outside the range the function can evaluate (here " + shortest(v) + ")";
}

// The host's missing value is tested first, so that it is reported as missing and not as a nan or
// a number.
std::string not_finite_reason(double v) {
    if (is_host_missing_value(v)) return "the value is missing";
    if (std::isnan(v)) return "the value is not finite (here nan)";
    return "the value is not finite (here " + shortest(v) + ")";
}

}  // namespace

std::string status_name(std::int32_t status) {
    switch (status) {
        case STATUS_OK: return "ok";
        case STATUS_BAD_ARGUMENT: return "bad argument";
        case STATUS_INVALID_ARGUMENT: return "invalid argument";
        default: return "unknown status";
    }
}

// Position 0 gives the bare reason with no argument named. The count goes to argument_name because
// the sixth argument is p or D depending on the form.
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

std::string default_module_path() {
#if defined(_WIN32)
    char buffer[4096];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A result that fills the buffer may be a truncated path, so it is treated as unknown, like a
    // failure.
    if (n == 0 || n >= sizeof buffer) return {};
    std::string exe(buffer, n);
    const auto slash = exe.find_last_of("\\/");
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "\\tirsolek.dll";
#else
    // The build tree and a plain copy keep the module beside the tool; an
    // installed tool (PREFIX/bin) finds it in PREFIX/lib/tirsolek. The
    // executable's own path comes with its links resolved, so a link to the
    // tool elsewhere still finds the module, and PREFIX is its parent folder.
    char buffer[4096];
    // readlink writes no terminating null, so the string is built from the returned length. A
    // length equal to the buffer's may mean a cut path and is refused.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
    std::string exe(buffer, static_cast<std::size_t>(n));
    const auto slash = exe.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    const std::string beside = dir + "/tirsolek.so";
    // For a tool at /usr/local/bin, the candidates are /usr/local/bin/tirsolek.so and
    // /usr/local/lib/tirsolek/tirsolek.so.
    const auto up = dir.find_last_of('/');
    const std::string installed =
        (up == std::string::npos ? dir + "/.." : dir.substr(0, up)) + "/lib/tirsolek/tirsolek.so";
    // The installed path is chosen only when it exists and the one beside the tool does not. With
    // neither present, the path beside the tool is returned, and the load error then names it.
    if (access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0) return installed;
    return beside;
#endif
}

// Each failure leaves a full sentence in *error and returns false; on success *error is not
// touched. path_ is set before loading, so path() gives the path tried even after a failed load.
bool ModuleSession::open(std::string const& path, std::string* error) {
    path_ = path.empty() ? default_module_path() : path;
    if (path_.empty()) {
        *error = "cannot tell where the executable lies; give the module with --module PATH";
        return false;
    }
    host_ = std::make_unique<refhost::Host>();
    std::string why;
    if (!host_->load(path_, &why)) {
        *error = "cannot load the module " + path_ + (why.empty() ? "" : ": " + why) +
                 " (give its path with --module PATH)";
        return false;
    }
    function_ = host_->find(FUNCTION_NAME);
    if (function_ == nullptr) {
        *error = "the module " + path_ + " offers no function " + FUNCTION_NAME;
        return false;
    }
    // A platform exception raised inside an evaluation reaches a recorder
    // that resumes the call, instead of ending the process.
    refhost::start_recording_exceptions();
    return true;
}

Outcome ModuleSession::evaluate(std::vector<double> const& args) {
    return evaluate(args.data(), static_cast<int>(args.size()));
}

Outcome ModuleSession::evaluate(double const* args, int count) {
    Outcome o;
    o.count = count;
    // MAX_ARGS is checked besides the module's own limits because the frame and the arrays below
    // have room for that many and no more. The routine is not called here and status keeps its
    // initial 0, so callers must go by exit_code or ok() and not by status.
    if (count < function_->min_args || count > function_->max_args || count > MAX_ARGS) {
        o.exit_code = EXIT_USAGE;
        o.reason = std::string(FUNCTION_NAME) + " takes " + std::to_string(function_->min_args) + " to " +
                   std::to_string(function_->max_args) + " arguments, not " + std::to_string(count);
        return o;
    }
    refhost::take_recorded_exceptions();  // nothing left over from an earlier call on this thread
    // The frame on the stack, sixteen-byte aligned as a host's frame is.
    alignas(16) unsigned char frame[refhost::frame_size(MAX_ARGS)];
    double values[MAX_ARGS];
    std::uint8_t flags[MAX_ARGS];
    for (int i = 0; i < count; ++i) values[i] = args[i];
    o.status = refhost::Host::evaluate_in_frame(function_->routine, frame, values, static_cast<std::size_t>(count),
                                                &o.value, flags);
    const auto raised = refhost::take_recorded_exceptions();

    // This comes before the status because a call resumed after an exception may still return
    // STATUS_OK, with a value that means nothing.
    if (!raised.empty()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(raised.front().code));
        o.exit_code = EXIT_BAD;
        o.reason = std::string("the evaluation raised the platform exception ") + code;
        return o;
    }
    switch (o.status) {
        case STATUS_OK:
            o.exit_code = EXIT_OK;
            return o;
        case STATUS_INVALID_ARGUMENT: {
            o.exit_code = EXIT_INVALID;
            // The lowest flagged position is reported, even when several arguments carry the flag
            // in bit 0.
            for (int i = 0; i < count; ++i)
                if (flags[i] & 1u) {
                    o.position = i + 1;
                    break;
                }
            // The vector is built on this path alone, so a successful call allocates nothing for
            // it.
            o.reason = invalid_reason(std::vector<double>(args, args + count), o.position);
            return o;
        }
        case STATUS_BAD_ARGUMENT: {
            o.exit_code = EXIT_BAD;
            // The routine screens the arguments in position order, so the
            // first non-finite one is the one it stopped at.
            for (int i = 0; i < count; ++i)
                if (!std::isfinite(args[i])) {
                    o.position = i + 1;
                    o.reason = not_finite_reason(args[i]);
                    return o;
                }
            // Reached when all the arguments are finite. position stays 0, so refusal_text names
            // no argument.
            o.reason =
                "the evaluation failed: the model cannot evaluate this plan (counts, sample sizes and lot "
                "sizes above 2147483647 are out of its reach)";
            return o;
        }
        default:
            o.exit_code = EXIT_BAD;
            o.reason = "the module returned an unknown status";
            return o;
    }
}

}  // namespace cli
