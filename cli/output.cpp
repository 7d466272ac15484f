#include "cli/output.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/arguments.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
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
        std::_Exit(EXIT_MODULE);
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
    return EXIT_MODULE;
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

bool write_file_atomically(std::string const& path, std::string_view text, std::string* error) {
    auto failed = [&](int why) {
        *error = "cannot write " + path + ": " + system_reason(why);
        return false;
    };
    static unsigned serial = 0;
#if defined(_WIN32)
    const unsigned long long process = static_cast<unsigned long long>(_getpid());
#else
    const unsigned long long process = static_cast<unsigned long long>(getpid());
#endif
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path + ".tmp" + std::to_string(process) + "-" + std::to_string(++serial);
#if defined(_WIN32)
        fd = _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
        if (fd < 0 && errno != EEXIST) return failed(errno);
    }
    if (fd < 0) return failed(EEXIST);

    int why = 0;
    for (std::size_t done = 0; done < text.size() && why == 0;) {
        const std::size_t piece = std::min<std::size_t>(text.size() - done, 1 << 20);
#if defined(_WIN32)
        const int n = _write(fd, text.data() + done, static_cast<unsigned>(piece));
#else
        const ssize_t n = ::write(fd, text.data() + done, piece);
#endif
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) why = n < 0 ? errno : EIO;
        else done += static_cast<std::size_t>(n);
    }
#if defined(_WIN32)
    if (why == 0 && _commit(fd) != 0) why = errno;
    if (_close(fd) != 0 && why == 0) why = errno;
    if (why == 0 && !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        why = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
#else
    if (why == 0 && fsync(fd) != 0 && errno != EINVAL && errno != EROFS) why = errno;
    if (close(fd) != 0 && why == 0) why = errno;
    if (why == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) why = errno;
#endif
    if (why != 0) {
        std::remove(temporary.c_str());
        return failed(why);
    }
    return true;
}

void append_probability(std::string& out, double value, int digits) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "inf" : "-inf";
        return;
    }
    char buffer[40];
    // Without a precision, to_chars writes the shortest text from which
    // from_chars recovers exactly this double; with one, the general form
    // rounded to that many significant digits.
    const auto result = digits == DIGITS_SHORTEST
                            ? std::to_chars(buffer, buffer + sizeof buffer, value)
                            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

std::string probability_text(double value, int digits) {
    std::string out;
    append_probability(out, value, digits);
    return out;
}

bool parse_digits(std::string_view text, int* digits) {
    const auto n = parse_whole(text, 1, DIGITS_MAX);
    if (!n) return false;
    *digits = static_cast<int>(*n);
    return true;
}

}  // namespace cli
