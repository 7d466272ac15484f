#include "cli/batch/batch_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/wide_text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

void close_descriptor(int fd) {
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
}

}  // namespace

bool InputFile::open(std::string const& path, std::string* error) {
    if (path.empty() || path == "-") {
#if defined(_WIN32)
        _setmode(0, _O_BINARY);
#endif
        fd_ = 0;
        name_ = "standard input";
        return true;
    }
    name_ = path;
#if defined(_WIN32)
    // The name is UTF-8: the wide API opens any name, not only those of the
    // ANSI code page.
    const int fd = _wopen(wide_from_utf8(path).c_str(), _O_RDONLY | _O_BINARY);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (fd < 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR) {
        *error = "cannot read " + path + ": " + std::strerror(EISDIR);
        close_descriptor(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

InputFile::~InputFile() {
    if (fd_ > 0) close_descriptor(fd_);
}

std::string BlockReader::reason() const { return std::strerror(error_); }

std::string InputStream::reason() const { return std::strerror(error_); }

std::streambuf::int_type InputStream::underflow() {
    if (gptr() < egptr()) return std::char_traits<char>::to_int_type(*gptr());
    for (;;) {
#if defined(_WIN32)
        const int n = _read(fd_, buffer_, sizeof buffer_);
#else
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
#endif
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) error_ = errno != 0 ? errno : EIO;
            return std::char_traits<char>::eof();
        }
        setg(buffer_, buffer_, buffer_ + n);
        return std::char_traits<char>::to_int_type(*gptr());
    }
}

bool BlockReader::fill(Block& block) {
    block.text.clear();
    block.leading = {};
    block.leading_lines = 0;
    block.first_line = next_line_;
    if (skipping_ && !finish_skip(block)) return block.leading.bytes != 0;
    block.text.append(carry_);
    carry_.clear();
    while (!eof_ && error_ == 0 && block.text.size() < BLOCK_BYTES) {
        const std::size_t had = block.text.size();
        block.text.resize(had + std::max<std::size_t>(BLOCK_BYTES - had, 4096));
        const std::size_t got = read_some(block.text.data() + had, block.text.size() - had);
        block.text.resize(had + got);
    }
    if (at_start_) {
        // A UTF-8 byte-order mark before the first record is not part of it.
        at_start_ = false;
        if (block.text.compare(0, 3, "\xEF\xBB\xBF") == 0) block.text.erase(0, 3);
    }
    if (error_ != 0) {
        // The record cut by the failed read is not a row.
        block.text.resize(whole_records(block.text));
    } else if (!eof_) {
        // The start of a record that this block does not end: carried to
        // the next one, or skipped when it is already over the limit.
        const std::size_t complete = whole_records(block.text);
        const std::size_t tail = block.text.size() - complete;
        if (tail > MAX_ROW_BYTES + 1)
            start_skip(std::string_view(block.text).substr(complete));
        else
            carry_.assign(block.text, complete, tail);
        block.text.resize(complete);
    }
    next_line_ = block.first_line + block.leading_lines + std::count(block.text.begin(), block.text.end(), '\n');
    return !block.text.empty() || block.leading.bytes != 0 || skipping_ || !carry_.empty();
}

// One read into to; 0 at the end of the input or on an error.
std::size_t BlockReader::read_some(char* to, std::size_t size) {
    for (;;) {
#if defined(_WIN32)
        const int n = _read(fd_, to, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
#else
        const ssize_t n = ::read(fd_, to, size);
#endif
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error_ = errno != 0 ? errno : EIO;
        if (n == 0) eof_ = true;
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

// The length of text's whole records: up to just after the line break
// that ends the last of them (0 when none ends in text). The common text
// holds no quote, and every line break ends a record.
std::size_t BlockReader::whole_records(std::string_view text) {
    if (text.find('"') == std::string_view::npos) return text.rfind('\n') + 1;
    scanner_.restart();
    std::size_t complete = 0;
    for (;;) {
        const std::size_t end = scanner_.record_end(text.substr(complete));
        if (end == std::string_view::npos) return complete;
        complete += end;
    }
}

// The tail of a block, a record already over the limit: the scanner goes on
// within it, and its bytes are counted and dropped as they come.
void BlockReader::start_skip(std::string_view tail) {
    scanner_.restart();
    scanner_.record_end(tail);  // ends within it never: the record goes on past the block
    skipping_ = true;
    // A blank line or a comment is left out whatever its length, as a
    // shorter one is: a comment is one from its '#', a blank line so far.
    const std::size_t first = tail.find_first_not_of(" \t\r");
    skipped_comment_ = first != std::string_view::npos && tail[first] == '#';
    skipped_blank_ = first == std::string_view::npos;
    skipped_ = tail.size();
    skipped_lines_ = std::count(tail.begin(), tail.end(), '\n');
    last_skipped_ = tail.back();
}

// Reads on to the end of the record being skipped; what follows it goes
// into block.text. False when the input ended (or failed) first.
bool BlockReader::finish_skip(Block& block) {
    std::vector<char>& buffer = skip_buffer_;
    buffer.resize(BLOCK_BYTES);
    for (;;) {
        const std::size_t got = read_some(buffer.data(), buffer.size());
        const std::string_view chunk(buffer.data(), got);
        if (got == 0) {
            skipping_ = false;
            if (error_ == 0) {
                if (!left_out()) block.leading = {skipped_ - (last_skipped_ == '\r'), scanner_.in_quotes()};
                block.leading_lines = skipped_lines_;
            }
            return false;
        }
        const std::size_t end = scanner_.record_end(chunk);
        if (skipped_blank_) {
            const std::string_view bytes = chunk.substr(0, end == std::string_view::npos ? got : end - 1);
            skipped_blank_ = bytes.find_first_not_of(" \t\r") == std::string_view::npos;
        }
        if (end == std::string_view::npos) {
            skipped_ += got;
            skipped_lines_ += std::count(chunk.begin(), chunk.end(), '\n');
            last_skipped_ = chunk.back();
            continue;
        }
        // The record's bytes before its line break.
        skipped_ += end - 1;
        if (end > 1) last_skipped_ = chunk[end - 2];
        skipped_lines_ += std::count(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(end), '\n');
        if (!left_out()) block.leading = {skipped_ - (last_skipped_ == '\r'), false};
        block.leading_lines = skipped_lines_;
        skipping_ = false;
        block.text.assign(chunk.substr(end));
        return true;
    }
}

}  // namespace cli
