#include "answers/module_source.h"

namespace answers {

bool ModuleSource::open(std::string const& path, std::string* error) {
    path_ = path;
    function_ = nullptr;
    host_ = std::make_unique<refhost::Host>();
    if (path_.empty()) {
        *error = "no module file given";
        return false;
    }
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
    // that resumes the call, instead of ending the process.
    refhost::start_recording_exceptions();
    return true;
}

refhost::FrameCall ModuleSource::call(double const* args, int count) const {
    static_assert(plans::MAX_ARGS <= refhost::MAX_STACK_ARGS);
    return refhost::Host::call_on_stack(function_->routine, args, count);
}

plans::Outcome ModuleSource::evaluate(double const* args, int count) {
    if (count < function_->min_args || count > function_->max_args || count > plans::MAX_ARGS)
        return plans::wrong_count(count, function_->min_args, function_->max_args);
    const refhost::FrameCall c = call(args, count);
    if (c.raised) return plans::raised_exception(count, c.status, c.code);
    return plans::judge_call(args, count, c.status, c.value, c.marked);
}

}  // namespace answers
