#include "answers/module_source.h"

#include "text/sha256.h"

namespace answers {

bool ModuleSource::open(std::string const& path, std::string* error) {
    path_.clear();
    function_ = nullptr;
    host_ = std::make_unique<refhost::Host>();
    if (path.empty()) {
        *error = "no module file given";
        return false;
    }
    std::string why;
    if (!host_->load(path, &why)) {
        *error = "cannot load the module " + path + (why.empty() ? "" : ": " + why);
        return false;
    }
    function_ = host_->find(plans::FUNCTION_NAME);
    if (function_ == nullptr) {
        *error = "the module " + host_->file_path() + " offers no function " + plans::FUNCTION_NAME;
        return false;
    }
    path_ = host_->file_path();
    // A platform exception raised inside an evaluation reaches a recorder
    // that resumes the call, instead of ending the process.
    refhost::start_recording_exceptions();
    return true;
}

std::string ModuleSource::file_sha256() const {
    return path_.empty() ? std::string() : text::sha256_hex(host_->file_bytes());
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
