#include "cli/output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/exit_codes.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/wide_text.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

// Text is handed to the system in pieces of about this size.
constexpr std::size_t OUTPUT_BUFFER = 1 << 16;

std::string system_reason(int error) { return error == 0 ? "unknown error" : std::strerror(error); }

}  // namespace

Output& standard_output() {
    static Output out;
    return out;
}

void Output::fail(int error) {
    if (error_ != 0) return;
    error_ = error != 0 ? error : EIO;
    buffer_.clear();
#ifdef EPIPE
    if (error_ == EPIPE) {
        // The reader has gone: nothing more can be delivered, so the run
        // ends here instead of computing output nobody reads.
        std::fprintf(stderr, "probacc2: cannot write to standard output: %s\n", reason().c_str());
        std::fflush(stderr);
        std::_Exit(EXIT_SYSTEM);
    }
#endif
}

bool Output::write(std::string_view text) {
    if (error_ != 0) return false;
    buffer_.append(text);
    if (buffer_.size() >= OUTPUT_BUFFER) {
        errno = 0;
        const std::size_t n = std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
        if (n != buffer_.size()) {
            fail(errno);
            return false;
        }
        buffer_.clear();
    }
    return true;
}

bool Output::flush() {
    if (error_ != 0) return false;
    errno = 0;
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
        fail(errno);
        return false;
    }
    buffer_.clear();
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        fail(errno);
        return false;
    }
    return true;
}

std::string Output::reason() const { return system_reason(error_); }

int Output::finish(int exit_code) {
    flush();
    if (error_ == 0) return exit_code;
    std::fprintf(stderr, "probacc2: cannot write to standard output: %s\n", reason().c_str());
    return EXIT_SYSTEM;
}

void prepare_standard_streams() {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#else
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Opened read-only for 1 and 2 (write-only for 0): the descriptor
        // exists, but using it fails with EBADF as on a closed one.
        const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
#endif
}

std::string shown_file_name(std::string const& path) {
    return path == STANDARD_OUTPUT_NAME ? "standard output" : path;
}

std::string file_name_problem(std::string_view option, std::string_view path) {
    if (!path.empty()) return "";
    return std::string(option) + " needs a file name (or " + std::string(STANDARD_OUTPUT_NAME) +
           " for standard output), not an empty one";
}

namespace {

// ---- The temporary file of a write, and the signals that end one ----------

// The temporary being written, for the signal handler: a fixed buffer, since
// the handler may only read memory and call async-signal-safe functions.
#if defined(_WIN32)
wchar_t temporary_path[8192];  // in UTF-16, for _wunlink
#else
char temporary_path[8192];
#endif
volatile std::sig_atomic_t temporary_registered = 0;

extern "C" void remove_temporary_and_die(int signal_number) {
    if (temporary_registered != 0) {
#if defined(_WIN32)
        _wunlink(temporary_path);
#else
        unlink(temporary_path);
#endif
    }
    // The default disposition again, and the same signal: the process still
    // ends as that signal ends it (for its parent, a death by the signal).
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// The signals that end a run from outside. A signal the process was started
// ignoring (nohup) stays ignored.
void catch_ending_signals() {
    static bool caught = false;
    if (caught) return;
    caught = true;
#if defined(_WIN32)
    for (int s : {SIGINT, SIGTERM}) std::signal(s, remove_temporary_and_die);
#else
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction act {};
        act.sa_handler = remove_temporary_and_die;
        sigemptyset(&act.sa_mask);
        act.sa_flags = 0;  // the signal stays blocked while its handler runs, so raise waits for the return
        sigaction(s, &act, nullptr);
    }
#endif
}

bool register_temporary(std::string const& path) {
#if defined(_WIN32)
    const std::wstring name = wide_from_utf8(path);
#else
    std::string const& name = path;
#endif
    if (name.size() >= sizeof temporary_path / sizeof temporary_path[0]) return false;
    temporary_registered = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(temporary_path, name.c_str(), (name.size() + 1) * sizeof temporary_path[0]);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporary_registered = 1;
    return true;
}

void forget_temporary() { temporary_registered = 0; }

// ---- Descriptors ------------------------------------------------------------

using Descriptor = int;

#if defined(_WIN32)
int close_descriptor(int fd) { return _close(fd); }
long long write_some(int fd, char const* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 20)));
}
#else
int close_descriptor(int fd) { return close(fd); }
long long write_some(int fd, char const* data, std::size_t size) {
    return ::write(fd, data, std::min<std::size_t>(size, 1 << 20));
}
#endif

// Writes all of text to fd; 0, or the system's error.
int write_all(Descriptor fd, std::string_view text) {
    for (std::size_t done = 0; done < text.size();) {
        const long long n = write_some(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 && errno != 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Opens a new temporary file beside target (same directory), registered for
// removal by the signal handler; -1 and *why on failure.
Descriptor open_temporary(std::string const& target, std::string* temporary, int* why) {
    static unsigned serial = 0;
#if defined(_WIN32)
    const unsigned long long process = static_cast<unsigned long long>(_getpid());
#else
    const unsigned long long process = static_cast<unsigned long long>(getpid());
#endif
    catch_ending_signals();
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = target + ".tmp" + std::to_string(process) + "-" + std::to_string(++serial);
        // Registered before it exists: a signal between the two finds
        // nothing to remove, and none finds a temporary unregistered.
        if (!register_temporary(*temporary)) {
            *why = ENAMETOOLONG;
            return -1;
        }
#if defined(_WIN32)
        const int fd = _wopen(wide_from_utf8(*temporary).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                              _S_IREAD | _S_IWRITE);
#else
        const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
        if (fd >= 0) return fd;
        forget_temporary();
        if (errno != EEXIST) {
            *why = errno;
            return -1;
        }
    }
    *why = EEXIST;
    return -1;
}

void remove_temporary(std::string const& temporary) {
#if defined(_WIN32)
    _wunlink(wide_from_utf8(temporary).c_str());
#else
    unlink(temporary.c_str());
#endif
    forget_temporary();
}

// ---- Replacing a regular file -----------------------------------------------

#if !defined(_WIN32)
// The old file's mode, and its owner and group where the system allows it
// (as root, or when the old file is this user's own): a 0600 file stays
// 0600. EPERM from the owner is expected for another user's file.
int keep_attributes(int fd, struct stat const& old) {
    if (geteuid() == 0 || old.st_uid == geteuid()) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) return errno;
    }
    // After fchown, which may clear the set-user-ID and set-group-ID bits.
    if (fchmod(fd, old.st_mode & 07777) != 0 && errno != EPERM) return errno;
    return 0;
}
#endif

// Writes text into a temporary beside target and renames it over target;
// old is the file being replaced, if there is one.
#if defined(_WIN32)
int replace_file(std::string const& target, std::string_view text) {
#else
int replace_file(std::string const& target, std::string_view text, struct stat const* old) {
#endif
    std::string temporary;
    int why = 0;
    const Descriptor fd = open_temporary(target, &temporary, &why);
    if (fd < 0) return why;
#if !defined(_WIN32)
    if (old != nullptr) why = keep_attributes(fd, *old);
#endif
    if (why == 0) why = write_all(fd, text);
#if defined(_WIN32)
    if (why == 0 && _commit(fd) != 0) why = errno;
    if (close_descriptor(fd) != 0 && why == 0) why = errno;
    if (why == 0 && !MoveFileExW(wide_from_utf8(temporary).c_str(), wide_from_utf8(target).c_str(),
                                 MOVEFILE_REPLACE_EXISTING))
        why = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
#else
    if (why == 0 && fsync(fd) != 0 && errno != EINVAL && errno != EROFS) why = errno;
    if (close_descriptor(fd) != 0 && why == 0) why = errno;
    if (why == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) why = errno;
#endif
    if (why != 0) {
        remove_temporary(temporary);
        return why;
    }
    forget_temporary();
    return 0;
}

// Writes text to a file that is not replaced: a device, a FIFO, a terminal.
int write_in_place(std::string const& target, std::string_view text) {
#if defined(_WIN32)
    const int fd = _wopen(wide_from_utf8(target).c_str(), _O_WRONLY | _O_BINARY);
#else
    const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
#endif
    if (fd < 0) return errno;
    int why = write_all(fd, text);
    if (close_descriptor(fd) != 0 && why == 0) why = errno;
    return why;
}

#if !defined(_WIN32)
// The descriptor of this process that a path names (/dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N, /proc/PID/fd/N with this
// process's PID), or -1. Such a path is a link into the process's own
// table: replacing what it points at would take the file away from under
// the descriptor (a shell's redirection), and writing it anew would start
// at offset 0 over what was written through it.
int descriptor_named(std::string_view path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    std::string_view rest;
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                    std::string_view("/proc/thread-self/fd/"), std::string_view(own)})
        if (path.substr(0, prefix.size()) == prefix) {
            rest = path.substr(prefix.size());
            break;
        }
    if (rest.empty() || rest.size() > 9) return -1;
    int fd = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return -1;
        fd = fd * 10 + (c - '0');
    }
    return fd;
}

// Where a write to path goes: the file at the end of its chain of symbolic
// links (relative links read from their own directory), or one of the
// process's descriptors.
struct Destination {
    std::string path;         // the final file
    int descriptor = -1;      // or a descriptor of this process
    bool exists = false;
    struct stat info {};      // the final file's, when it exists
};
int resolve(std::string path, Destination* to) {
    // The limit of the system's own path resolution (MAXSYMLINKS).
    for (int hops = 0; hops <= 40; ++hops) {
        if (const int fd = descriptor_named(path); fd >= 0) {
            to->descriptor = fd;
            return 0;
        }
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) return errno;
            to->path = path;  // a new file (or a link that names none yet)
            return 0;
        }
        if (!S_ISLNK(info.st_mode)) {
            to->path = path;
            to->exists = true;
            to->info = info;
            return 0;
        }
        std::string link(4096, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) >= link.size()) return ENAMETOOLONG;
        link.resize(static_cast<std::size_t>(n));
        if (link.empty()) return ENOENT;
        if (link.front() != '/') {
            const auto slash = path.rfind('/');
            if (slash != std::string::npos) link = path.substr(0, slash + 1) + link;
        }
        path = link;
    }
    return ELOOP;
}
#endif

}  // namespace

bool write_output_file(std::string const& path, std::string_view text, std::string* error) {
    auto failed = [&](std::string const& why) {
        *error = "cannot write " + path + ": " + why;
        return false;
    };
    if (path == STANDARD_OUTPUT_NAME) {
        // Failures are reported as standard output's, when the command ends.
        standard_output().write(text);
        return true;
    }
#if defined(_WIN32)
    struct _stat64 info {};
    const bool exists = _wstat64(wide_from_utf8(path).c_str(), &info) == 0;
    if (exists && (info.st_mode & _S_IFMT) == _S_IFDIR) return failed(system_reason(EISDIR));
    const int why = exists && (info.st_mode & _S_IFMT) != _S_IFREG ? write_in_place(path, text) : replace_file(path, text);
#else
    Destination to;
    if (const int why = resolve(path, &to); why != 0) return failed(system_reason(why));
    if (to.descriptor == 1) {
        standard_output().write(text);
        return true;
    }
    int why = 0;
    if (to.descriptor >= 0) {
        why = write_all(to.descriptor, text);
    } else if (!to.exists) {
        why = replace_file(to.path, text, nullptr);
    } else if (S_ISREG(to.info.st_mode)) {
        why = replace_file(to.path, text, &to.info);
    } else if (S_ISDIR(to.info.st_mode)) {
        why = EISDIR;
    } else if (S_ISSOCK(to.info.st_mode)) {
        return failed("it is a socket, which is not written as a file");
    } else {
        why = write_in_place(to.path, text);  // a device, a FIFO, a terminal
    }
#endif
    if (why != 0) return failed(system_reason(why));
    return true;
}

}  // namespace cli
