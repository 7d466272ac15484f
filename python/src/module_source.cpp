#include "python/src/module_source.h"

namespace tirsolek_python {

bool ModuleSource::open(std::string const& path, std::string* error) {
    path_ = path;
    host_ = std::make_unique<refhost::Host>();
    std::string why;
    if (!host_->load(path_, &why)) {
        *error = "cannot load the module " + path_ + (why.empty() ? "" : ": " + why);
        return false;
    }
    function_ = host_->find(plans::FUNCTION_NAME);
    if (function_ == nullptr) {
        *error = "the module " + path_ + " offers no function " + plans::FUNCTION_NAME;
        return false;
    }
    // A platform exception raised inside an evaluation reaches a recorder
    // that resumes the call, instead of ending the interpreter.
    refhost::start_recording_exceptions();
    return true;
}

FrameCall ModuleSource::call(double const* args, int count) const {
    using plans::MAX_ARGS;
    refhost::take_recorded_exceptions();  // nothing left over from an earlier call on this thread
    // The frame on the stack, sixteen-byte aligned as a host's frame is.
    alignas(16) unsigned char frame[refhost::frame_size(MAX_ARGS)];
    double values[MAX_ARGS];
    std::uint8_t flags[MAX_ARGS];
    for (int i = 0; i < count; ++i) values[i] = args[i];
    FrameCall c;
    c.status = refhost::Host::evaluate_in_frame(function_->routine, frame, values, static_cast<std::size_t>(count),
                                                &c.value, flags);
    const auto raised = refhost::take_recorded_exceptions();
    if (!raised.empty()) {
        c.raised = true;
        c.code = raised.front().code;
    }
    for (int i = 0; i < count && c.marked == 0; ++i)
        if (flags[i] & 1u) c.marked = i + 1;
    return c;
}

plans::Outcome ModuleSource::evaluate(double const* args, int count) {
    if (count < function_->min_args || count > function_->max_args || count > plans::MAX_ARGS)
        return plans::wrong_count(count, function_->min_args, function_->max_args);
    const FrameCall c = call(args, count);
    // A raised exception is reported from its code alone, so the value is judged only for calls
    // that returned.
    if (c.raised) return plans::raised_exception(count, c.status, c.code);
    return plans::judge_call(args, count, c.status, c.value, c.marked);
}

}  // namespace tirsolek_python
