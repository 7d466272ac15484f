#include "cli/io/output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdint>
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
long long read_some(int fd, char* data, std::size_t size) {
    return _read(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 20)));
}
int rewind_descriptor(int fd) { return _lseeki64(fd, 0, SEEK_SET) < 0 ? errno : 0; }
int cut_to(int fd, unsigned long long size) { return _chsize_s(fd, static_cast<long long>(size)); }
int commit_descriptor(int fd) { return _commit(fd) != 0 ? errno : 0; }
unsigned long long size_of(int fd) {
    struct _stat64 info {};
    return _fstat64(fd, &info) == 0 ? static_cast<unsigned long long>(info.st_size) : 0;
}
#else
int close_descriptor(int fd) { return close(fd); }
long long write_some(int fd, char const* data, std::size_t size) {
    return ::write(fd, data, std::min<std::size_t>(size, 1 << 20));
}
long long read_some(int fd, char* data, std::size_t size) { return ::read(fd, data, std::min<std::size_t>(size, 1 << 20)); }
int rewind_descriptor(int fd) { return lseek(fd, 0, SEEK_SET) < 0 ? errno : 0; }
int cut_to(int fd, unsigned long long size) { return ftruncate(fd, static_cast<off_t>(size)) != 0 ? errno : 0; }
// EINVAL and EROFS: a file that cannot be synchronised (a special file
// system) is as written as it can be.
int commit_descriptor(int fd) { return fsync(fd) != 0 && errno != EINVAL && errno != EROFS ? errno : 0; }
unsigned long long size_of(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? static_cast<unsigned long long>(info.st_size) : 0;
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

// Reads up to size bytes from fd's start into *text (fewer at the end of the
// file); 0, or the system's error.
int read_start(Descriptor fd, std::size_t size, std::string* text) {
    text->assign(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const long long n = read_some(fd, text->data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno != 0 ? errno : EIO;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    text->resize(done);
    return 0;
}

#if defined(_WIN32)
int errno_of_windows_error(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED: return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EBUSY;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_NAME: return EINVAL;
        default: return EIO;
    }
}
#endif

// The directory part of a path, with its last separator; "" for a bare name.
std::string directory_part(std::string const& path) {
#if defined(_WIN32)
    const auto cut = path.find_last_of("/\\:");
#else
    const auto cut = path.rfind('/');
#endif
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The directory of a path as a message names it.
std::string directory_words(std::string const& path) {
    std::string dir = directory_part(path);
    if (dir.empty()) return "the current directory";
    if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    return "the directory " + dir;
}

// Errors of a directory that takes no new file, or does not let this user
// replace the file in it: read-only (EACCES, EROFS), sticky with another
// user's file (EPERM), or the file a mount point of its own (EBUSY).
bool directory_refuses(int error) { return error == EACCES || error == EPERM || error == EROFS || error == EBUSY; }

// Opens a new temporary file beside target (same directory), registered for
// removal by the signal handler; -1 and *why on failure. Its name is short
// and does not grow with the target's, so that any name the directory takes
// can be written.
Descriptor open_temporary(std::string const& target, std::string* temporary, int* why) {
    static unsigned serial = 0;
#if defined(_WIN32)
    const unsigned long long process = static_cast<unsigned long long>(_getpid());
#else
    const unsigned long long process = static_cast<unsigned long long>(getpid());
#endif
    catch_ending_signals();
    const std::string directory = directory_part(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = directory + ".probacc2-" + std::to_string(process) + "-" + std::to_string(++serial) + ".tmp";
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

// How a replacement ended: 0, or the error and the step that failed.
struct Attempt {
    enum Step { create, write, rename };
    int error = 0;
    Step step = create;
};

// Writes text into a temporary beside target and renames it over target;
// old is the file being replaced, if there is one.
#if defined(_WIN32)
Attempt replace_file(std::string const& target, std::string_view text) {
#else
Attempt replace_file(std::string const& target, std::string_view text, struct stat const* old) {
#endif
    std::string temporary;
    Attempt a;
    const Descriptor fd = open_temporary(target, &temporary, &a.error);
    if (fd < 0) return a;
    a.step = Attempt::write;
#if !defined(_WIN32)
    if (old != nullptr) a.error = keep_attributes(fd, *old);
#endif
    if (a.error == 0) a.error = write_all(fd, text);
    if (a.error == 0) a.error = commit_descriptor(fd);
    if (close_descriptor(fd) != 0 && a.error == 0) a.error = errno;
    if (a.error == 0) {
        a.step = Attempt::rename;
#if defined(_WIN32)
        if (!MoveFileExW(wide_from_utf8(temporary).c_str(), wide_from_utf8(target).c_str(), MOVEFILE_REPLACE_EXISTING))
            a.error = errno_of_windows_error(GetLastError());
#else
        if (std::rename(temporary.c_str(), target.c_str()) != 0) a.error = errno;
#endif
    }
    if (a.error != 0) {
        remove_temporary(temporary);
        return a;
    }
    forget_temporary();
    return {};
}

// Whether this user may write the existing file at path as the shell's ">"
// would: it is opened for writing as ">" opens it, without truncating it,
// and closed again; 0, or the system's reason. A write-protected file
// (EACCES; on Windows the read-only attribute) is refused here, while root
// writes a 0444 file as its shell does.
int check_writable(std::string const& path) {
#if defined(_WIN32)
    const int fd = _wopen(wide_from_utf8(path).c_str(), _O_WRONLY | _O_BINARY);
#else
    // O_CREAT as the shell's: a file of another user in a sticky directory
    // that the system protects from such opens stays refused.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
#endif
    if (fd < 0) return errno;
    close_descriptor(fd);
    return 0;
}

#if defined(__linux__)
// Reserves the blocks of size bytes from the start of fd, where the file
// system can, without changing the file's length: a full disk then refuses
// the write before any byte of the old text is overwritten.
int reserve_space(int fd, std::size_t size) {
    if (size == 0 || fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return 0;
    return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? errno : 0;
}
#else
int reserve_space(int, std::size_t) { return 0; }
#endif

// Writes text over the file at target, in place: a file this user may write
// in a directory that takes no temporary, or where the file cannot be
// replaced. The old text is kept safe where the file system allows: the
// space is reserved first, and the part of the old text being overwritten is
// kept, written back on a failure and the file cut to its old length (when
// the file can be read).
int overwrite_in_place(std::string const& target, std::string_view text) {
#if defined(_WIN32)
    const std::wstring name = wide_from_utf8(target);
    int fd = _wopen(name.c_str(), _O_RDWR | _O_BINARY);
    const bool readable = fd >= 0;
    if (fd < 0) fd = _wopen(name.c_str(), _O_WRONLY | _O_BINARY);
#else
    int fd = open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    const bool readable = fd >= 0;
    if (fd < 0) fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
#endif
    if (fd < 0) return errno;
    const unsigned long long old_size = size_of(fd);
    std::string kept;
    int why = reserve_space(fd, text.size());
    if (why == 0 && readable) why = read_start(fd, std::min<unsigned long long>(old_size, text.size()), &kept);
    if (why == 0) {
        why = rewind_descriptor(fd);
        if (why == 0) why = write_all(fd, text);
        if (why == 0 && old_size > text.size()) why = cut_to(fd, text.size());
        if (why == 0) why = commit_descriptor(fd);
        if (why != 0 && readable && rewind_descriptor(fd) == 0 && write_all(fd, kept) == 0) {
            cut_to(fd, old_size);
            commit_descriptor(fd);
        }
    }
    if (close_descriptor(fd) != 0 && why == 0) why = errno;
    return why;
}

// Writes text to an existing regular file: replaced through a temporary, or
// in place where its directory refuses that; first, whether this user may
// write the file at all.
#if defined(_WIN32)
int write_existing(std::string const& target, std::string_view text) {
#else
int write_existing(std::string const& target, std::string_view text, struct stat const& old) {
#endif
    if (const int why = check_writable(target); why != 0) return why;
#if defined(_WIN32)
    const Attempt a = replace_file(target, text);
#else
    const Attempt a = replace_file(target, text, &old);
#endif
    if (a.error != 0 && a.step != Attempt::write && directory_refuses(a.error)) return overwrite_in_place(target, text);
    return a.error;
}

// Writes text to a file that does not exist yet; "" or the reason, naming
// the directory when it takes no new file.
std::string write_new(std::string const& target, std::string_view text) {
#if defined(_WIN32)
    const Attempt a = replace_file(target, text);
#else
    const Attempt a = replace_file(target, text, nullptr);
#endif
    if (a.error == 0) return "";
    if (a.step == Attempt::create && directory_refuses(a.error))
        return directory_words(target) + " takes no new file: " + system_reason(a.error);
    return system_reason(a.error);
}

#if !defined(_WIN32)
// Writes text to a file that is not replaced: a device, a FIFO, a terminal.
int write_in_place(std::string const& target, std::string_view text) {
    const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    int why = write_all(fd, text);
    if (close_descriptor(fd) != 0 && why == 0) why = errno;
    return why;
}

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

// Whether a regular file is the one standard output writes to (the shell's
// "> FILE" of this run, under any name): replacing it would leave standard
// output writing to the old file, unlinked, and what it holds would be lost.
bool is_standard_output_file(struct stat const& file) {
    struct stat out {};
    return S_ISREG(file.st_mode) && fstat(1, &out) == 0 && S_ISREG(out.st_mode) && out.st_dev == file.st_dev &&
           out.st_ino == file.st_ino;
}

// Where a write to path goes: the file at the end of its chain of symbolic
// links (relative links read from their own directory), or one of the
// process's descriptors (the file standard output writes to is descriptor 1).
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
        if (is_standard_output_file(info)) {
            to->descriptor = 1;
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

#if defined(_WIN32)
// Writes text to path on Windows. The name is opened first as the shell's
// ">" opens an existing file (for writing, not truncated): a device name
// (NUL, CON, COM1, ...) or a pipe is then written through that handle, as
// /dev/null is elsewhere; a file on disk is replaced, once it is known to be
// writable (the read-only attribute refuses it, as it refuses ">").
std::string write_on_windows(std::string const& path, std::string_view text) {
    const std::wstring name = wide_from_utf8(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return system_reason(EISDIR);
    // The read-only attribute refuses the file to every user, as ">" does
    // (an open for writing may pass it where the system maps it onto
    // permissions that its user overrides).
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return system_reason(EACCES) + ": the file is read-only";
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return write_new(path, text);
        return system_reason(errno_of_windows_error(error));
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(handle);
            return system_reason(EBADF);
        }
        int why = write_all(fd, text);
        if (close_descriptor(fd) != 0 && why == 0) why = errno;
        return why == 0 ? "" : system_reason(why);
    }
    CloseHandle(handle);
    const int why = write_existing(path, text);
    return why == 0 ? "" : system_reason(why);
}
#endif

}  // namespace

bool goes_to_standard_output(std::string const& path) {
    if (path == STANDARD_OUTPUT_NAME) return true;
    if (path.empty()) return false;
#if defined(_WIN32)
    return false;
#else
    Destination to;
    return resolve(path, &to) == 0 && to.descriptor == 1;
#endif
}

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
    if (const std::string why = write_on_windows(path, text); !why.empty()) return failed(why);
    return true;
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
        if (const std::string reason = write_new(to.path, text); !reason.empty()) return failed(reason);
    } else if (S_ISREG(to.info.st_mode)) {
        why = write_existing(to.path, text, to.info);
    } else if (S_ISDIR(to.info.st_mode)) {
        why = EISDIR;
    } else if (S_ISSOCK(to.info.st_mode)) {
        return failed("it is a socket, which is not written as a file");
    } else {
        why = write_in_place(to.path, text);  // a device, a FIFO, a terminal
    }
    if (why != 0) return failed(system_reason(why));
    return true;
#endif
}

}  // namespace cli
