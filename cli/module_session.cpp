#include "cli/module_session.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>

#include "platform/wide_text.h"
#else
#include <unistd.h>
#endif

namespace cli {

std::string default_module_path() {
#if defined(_WIN32)
    // In UTF-8, as every path the tool keeps (the ANSI form cannot name
    // every folder).
    wchar_t buffer[4096];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, sizeof buffer / sizeof buffer[0]);
    if (n == 0 || n >= sizeof buffer / sizeof buffer[0]) return {};
    const std::string exe = utf8_from_wide(std::wstring_view(buffer, n));
    const auto slash = exe.find_last_of("\\/");
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "\\tirsolek.dll";
#else
    // The build tree and a plain copy keep the module beside the tool; an
    // installed tool (PREFIX/bin) finds it in PREFIX/lib/tirsolek. The
    // executable's own path comes with its links resolved, so a link to the
    // tool elsewhere still finds the module, and PREFIX is its parent folder.
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
    std::string exe(buffer, static_cast<std::size_t>(n));
    const auto slash = exe.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    const std::string beside = dir + "/tirsolek.so";
    const auto up = dir.find_last_of('/');
    const std::string installed =
        (up == std::string::npos ? dir + "/.." : dir.substr(0, up)) + "/lib/tirsolek/tirsolek.so";
    if (access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0) return installed;
    return beside;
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
