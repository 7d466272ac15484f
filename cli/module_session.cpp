#include "cli/module_session.h"

#include <cstdint>

#include "cli/machine.h"

namespace cli {

std::string default_module_path() {
#if defined(_WIN32)
    return shipped_path("tirsolek.dll", "");
#else
    return shipped_path("tirsolek.so", "lib/tirsolek/tirsolek.so");
#endif
}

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
    function_ = host_->find(plans::FUNCTION_NAME);
    if (function_ == nullptr) {
        *error = "the module " + path_ + " offers no function " + plans::FUNCTION_NAME;
        return false;
    }
    // A platform exception raised inside an evaluation reaches a recorder
    // that resumes the call, instead of ending the process.
    refhost::start_recording_exceptions();
    return true;
}

plans::Outcome ModuleSession::evaluate(double const* args, int count) {
    using plans::MAX_ARGS;
    if (count < function_->min_args || count > function_->max_args || count > MAX_ARGS)
        return plans::wrong_count(count, function_->min_args, function_->max_args);
    refhost::take_recorded_exceptions();  // nothing left over from an earlier call on this thread
    // The frame on the stack, sixteen-byte aligned as a host's frame is.
    alignas(16) unsigned char frame[refhost::frame_size(MAX_ARGS)];
    double values[MAX_ARGS];
    std::uint8_t flags[MAX_ARGS];
    for (int i = 0; i < count; ++i) values[i] = args[i];
    double value = 0.0;
    const std::int32_t status = refhost::Host::evaluate_in_frame(function_->routine, frame, values,
                                                                 static_cast<std::size_t>(count), &value, flags);
    const auto raised = refhost::take_recorded_exceptions();
    if (!raised.empty()) return plans::raised_exception(count, status, static_cast<unsigned>(raised.front().code));
    int marked = 0;
    for (int i = 0; i < count && marked == 0; ++i)
        if (flags[i] & 1u) marked = i + 1;
    return plans::judge_call(args, count, status, value, marked);
}

}  // namespace cli
