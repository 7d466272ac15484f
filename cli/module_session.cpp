/*
 * Opens the module in a fixed order (path, load, lookup by name, exception recorder) and then
 * passes calls to the routine found. The host and function entry set by open are what evaluate
 * works with, so open must have returned true first.
 */
#include "cli/module_session.h"

#include <cstdint>

#include "cli/machine.h"

namespace cli {

std::string default_module_path() {
#if defined(_WIN32)
    // The empty second path makes shipped_path return the place beside the executable without
    // looking whether the file exists.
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
    static_assert(plans::MAX_ARGS <= refhost::MAX_STACK_ARGS);
    // The count must suit both the catalogue entry and the tool's own limit before a frame is
    // built. Otherwise the routine is not called.
    if (count < function_->min_args || count > function_->max_args || count > plans::MAX_ARGS)
        return plans::wrong_count(count, function_->min_args, function_->max_args);
    const refhost::FrameCall c = refhost::Host::call_on_stack(function_->routine, args, count);
    // An exception is reported first; status, value and mark are judged only for a call that
    // returned.
    if (c.raised) return plans::raised_exception(count, c.status, c.code);
    return plans::judge_call(args, count, c.status, c.value, c.marked);
}

}  // namespace cli
