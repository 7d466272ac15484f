// probacc2 batch: one evaluation per CSV row. The input is cut into blocks
// of whole rows; each block is parsed, evaluated and formatted on one of the
// worker threads, and the blocks are written in input order. A fixed number
// of blocks is in flight at once, so memory stays bounded however long the
// input is; every input row gives one output row, a refused one included.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/csv.h"
#include "cli/evaluation.h"
#include "cli/output.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

// A block holds whole rows up to about this many bytes of input.
constexpr std::size_t BLOCK_BYTES = 128 * 1024;
// Blocks in flight: enough for every worker to have one in hand and one
// waiting, within a fixed bound.
constexpr std::size_t MAX_BLOCKS_IN_FLIGHT = 128;

constexpr char const* POSITIONAL_COLUMNS[] = {"c1", "r1", "c2", "n1", "n2", "p_or_D", "N"};

// How rows are read and written, fixed once the first row has been seen.
struct Layout {
    char delimiter = ',';
    int digits = DIGITS_SHORTEST;
    Header header;
    long long header_line = 0;  // the header's line number, skipped as a row (0: none)
};

// A block: whole lines of the input, numbered from first_line, read by one
// worker, which writes their output lines into out.
struct Block {
    long long first_line = 1;
    // A row too long to keep, which comes before text (its bytes were
    // skipped as they came; 0 when there is none). Its line is first_line.
    unsigned long long leading_too_long = 0;
    std::string text;  // lines, each ending with '\n' (the input's last one may not)
    std::string out;
    int exit_code = EXIT_OK;  // that of the block's first failing row
    bool done = false;
};

static_assert(BLOCK_BYTES > MAX_ROW_BYTES + 1, "a block ends a line that fits the row limit");

// Per worker: the buffers one row's reading needs, kept between rows.
struct RowScratch {
    std::string unquoted;
    SplitLine split;
    std::string message;
};

void append_number(std::string& out, long long n) {
    char buffer[24];
    out.append(buffer, static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, n).ptr - buffer));
}

// The result, status and message columns of an evaluated row, and its line
// break; returns the row's exit code.
int append_outcome(Outcome const& o, Layout const& layout, std::string& out) {
    const char d = layout.delimiter;
    if (o.ok()) append_probability(out, o.value, layout.digits);
    out += d;
    append_number(out, o.status);
    out += d;
    if (!o.ok()) append_csv_field(out, refusal_text(o), d);
    out += '\n';
    return o.exit_code;
}

// Appends the output line of one row; returns the row's exit code. A row
// of too_long bytes (0 for one that was read) is refused unread.
int format_row(ModuleSession& session, Layout const& layout, long long line, std::string_view text,
               unsigned long long too_long, RowScratch& scratch, std::string& out) {
    const char d = layout.delimiter;
    Header const& header = layout.header;
    const std::size_t echo_columns = header.by_name ? header.names.size() : 7;
    std::string& message = scratch.message;
    message.clear();

    append_number(out, line);
    double args[MAX_ARGS];
    int count = 0;
    if (too_long == 0 && !header.by_name && plain_row(text, d, args, &count)) {
        // The common row: numbers as written, echoed in one piece.
        out += d;
        out.append(text);
        if (count == 6) out += d;  // the empty N column
        out += d;
        return append_outcome(session.evaluate(args, count), layout, out);
    }
    std::vector<std::string_view> const& fields = scratch.split.fields;
    if (too_long != 0) {
        message = "the row is " + std::to_string(too_long) + " bytes long, over the limit of " +
                  std::to_string(MAX_ROW_BYTES) + "; it was not read";
    } else {
        split_fields(text, d, scratch.unquoted, &scratch.split);
        const int found = static_cast<int>(fields.size());
        // The column of argument k.
        auto column = [&](int k) { return header.by_name ? header.column_of[k] : k; };
        if (scratch.split.unclosed_quote) {
            message = "a quoted field is not closed (a field cannot run over several lines)";
        } else if (header.by_name ? found != static_cast<int>(echo_columns) : found != 6 && found != 7) {
            message = header.by_name ? "expected " + std::to_string(echo_columns) + " fields as in the header, found " +
                                           std::to_string(found)
                                     : "expected 6 numbers (c1 r1 c2 n1 n2 p) or 7 (c1 r1 c2 n1 n2 D N), found " +
                                           std::to_string(found);
            if (scratch.split.trailing_delimiter) message += " (the row ends with a delimiter, which adds an empty field)";
        } else {
            count = header.by_name ? header.count : found;
            for (int k = 0; k < count; ++k) {
                std::string_view f = fields[column(k)];
                if (f.empty() && scratch.split.trailing_delimiter && column(k) == found - 1) {
                    message = "the row ends with a delimiter, which makes its last field (argument " +
                              std::to_string(k + 1) + ", " + std::string(argument_name(k + 1, count)) +
                              ") empty; remove the delimiter, or write '.' for a missing value";
                    break;
                }
                if (!f.empty() && plain_decimal(f, &args[k])) continue;
                const NumberText n = f.empty() ? NumberText{true, host_missing_value(), {}} : parse_number(f);
                if (!n.ok) {
                    message = "argument " + std::to_string(k + 1) + " (" + std::string(argument_name(k + 1, count)) +
                              "): " + n.error;
                    break;
                }
                args[k] = n.value;
            }
        }
    }
    const bool read = message.empty();
    // The row's fields as given, when they fit the columns.
    const bool echo = too_long == 0 && !scratch.split.unclosed_quote &&
                      (header.by_name ? fields.size() == echo_columns : fields.size() == 6 || fields.size() == 7);
    // An argument that was read is a number: it needs neither quotes nor the
    // formula guard, and goes out as it is.
    for (std::size_t c = 0; c < echo_columns; ++c) {
        out += d;
        if (!echo || c >= fields.size()) continue;
        if (read && (header.by_name ? header.is_argument[c] : true))
            out.append(fields[c]);
        else
            append_csv_field(out, fields[c], d);
    }
    out += d;
    if (!read) {
        out += d;
        out += d;
        append_csv_field(out, message, d);
        out += '\n';
        return EXIT_USAGE;
    }
    return append_outcome(session.evaluate(args, count), layout, out);
}

void process_block(ModuleSession& session, Layout const& layout, Block& block, RowScratch& scratch) {
    block.out.clear();
    block.out.reserve(block.text.size() * 3 + 64);
    block.exit_code = EXIT_OK;
    auto row = [&](long long line, std::string_view text, unsigned long long too_long) {
        const int code = format_row(session, layout, line, text, too_long, scratch, block.out);
        if (block.exit_code == EXIT_OK) block.exit_code = code;
    };
    long long line = block.first_line;
    if (block.leading_too_long != 0) row(line++, {}, block.leading_too_long);
    std::string_view rest = block.text;
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        std::string_view text = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        const long long number = line++;
        if (text.size() > MAX_ROW_BYTES) {
            row(number, {}, text.size());
            continue;
        }
        if (number == layout.header_line || skipped_line(text)) continue;
        row(number, text, 0);
    }
}

// The input in blocks of whole lines. Only the line breaks are looked at
// here (to end a block after a whole line and to number the next one's
// lines); splitting lines and everything after is the workers' part. A line
// longer than the row limit that does not end within a block is skipped as
// it is read, and becomes the next block's leading row.
class BlockReader {
public:
    explicit BlockReader(int fd) : fd_(fd) {}

    // Fills block with the next lines; false when the input had nothing
    // more (failed() tells whether a read failed).
    bool fill(Block& block) {
        block.text.clear();
        block.leading_too_long = 0;
        block.first_line = next_line_;
        if (skipping_ && !finish_skip(block)) return block.leading_too_long != 0;
        block.text.append(carry_);
        carry_.clear();
        while (!eof_ && error_ == 0 && block.text.size() < BLOCK_BYTES) {
            const std::size_t had = block.text.size();
            block.text.resize(had + std::max<std::size_t>(BLOCK_BYTES - had, 4096));
            const std::size_t got = read_some(block.text.data() + had, block.text.size() - had);
            block.text.resize(had + got);
        }
        if (at_start_) {
            // A UTF-8 byte-order mark before the first row is not part of it.
            at_start_ = false;
            if (block.text.compare(0, 3, "\xEF\xBB\xBF") == 0) block.text.erase(0, 3);
        }
        if (error_ != 0) {
            // The line cut by the failed read is not a row.
            block.text.resize(block.text.rfind('\n') + 1);
        } else if (!eof_) {
            // The start of a line that this block does not end: carried to
            // the next one, or skipped when it is already over the limit.
            const std::size_t complete = block.text.rfind('\n') + 1;  // 0 when there is none
            const std::size_t tail = block.text.size() - complete;
            if (tail > MAX_ROW_BYTES + 1) {
                skipping_ = true;
                skipped_ = tail;
                last_skipped_ = block.text.back();
            } else {
                carry_.assign(block.text, complete, tail);
            }
            block.text.resize(complete);
        }
        next_line_ = block.first_line + (block.leading_too_long != 0) +
                     std::count(block.text.begin(), block.text.end(), '\n');
        return !block.text.empty() || block.leading_too_long != 0 || skipping_ || !carry_.empty();
    }

    bool failed() const { return error_ != 0; }
    std::string reason() const { return std::strerror(error_); }

private:
    // One read into to; 0 at the end of the input or on an error.
    std::size_t read_some(char* to, std::size_t size) {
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

    // Reads on to the end of the line being skipped; what follows it goes
    // into block.text. False when the input ended (or failed) first.
    bool finish_skip(Block& block) {
        std::vector<char>& buffer = skip_buffer_;
        buffer.resize(BLOCK_BYTES);
        for (;;) {
            const std::size_t got = read_some(buffer.data(), buffer.size());
            if (got == 0) {
                skipping_ = false;
                if (error_ == 0) {
                    block.leading_too_long = skipped_ - (last_skipped_ == '\r');
                    next_line_ = block.first_line + 1;
                }
                return false;
            }
            char const* newline = static_cast<char const*>(std::memchr(buffer.data(), '\n', got));
            if (newline == nullptr) {
                skipped_ += got;
                last_skipped_ = buffer[got - 1];
                continue;
            }
            const std::size_t before = static_cast<std::size_t>(newline - buffer.data());
            skipped_ += before;
            if (before > 0) last_skipped_ = newline[-1];
            block.leading_too_long = skipped_ - (last_skipped_ == '\r');
            skipping_ = false;
            block.text.assign(newline + 1, static_cast<std::size_t>(buffer.data() + got - (newline + 1)));
            return true;
        }
    }

    int fd_;
    bool at_start_ = true;
    bool eof_ = false;
    int error_ = 0;
    long long next_line_ = 1;
    std::string carry_;  // the start of a line the last block did not end
    bool skipping_ = false;
    unsigned long long skipped_ = 0;  // bytes of the line being skipped so far
    char last_skipped_ = 0;
    std::vector<char> skip_buffer_;
};

// Worker threads that process blocks handed to them; the blocks' owner
// waits for each in input order.
class Workers {
public:
    Workers(ModuleSession& session, Layout const& layout, int count) : session_(session), layout_(layout) {
        for (int t = 0; t < count; ++t) threads_.emplace_back([this] { work(); });
    }
    ~Workers() {
        {
            // Blocks not yet started are dropped: after the last one was
            // written none is left, and after a failed write none is wanted.
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            pending_.clear();
        }
        work_ready_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    void hand(Block* block) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(block);
        }
        work_ready_.notify_one();
    }
    bool finished(Block* block) {
        std::lock_guard<std::mutex> lock(mutex_);
        return block->done;
    }
    void wait(Block* block) {
        std::unique_lock<std::mutex> lock(mutex_);
        block_done_.wait(lock, [&] { return block->done; });
    }

private:
    void work() {
        RowScratch scratch;
        for (;;) {
            Block* block = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_ready_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
                if (pending_.empty()) return;
                block = pending_.front();
                pending_.pop_front();
            }
            process_block(session_, layout_, *block, scratch);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                block->done = true;
            }
            block_done_.notify_all();
        }
    }

    ModuleSession& session_;
    Layout const& layout_;
    std::mutex mutex_;
    std::condition_variable work_ready_, block_done_;
    std::deque<Block*> pending_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Opens the input: a file, or standard input for "" and "-". Refuses what
// cannot be read as a file of rows (a directory).
int open_input(std::string const& path, std::string* error) {
    if (path.empty() || path == "-") {
#if defined(_WIN32)
        _setmode(0, _O_BINARY);
#endif
        return 0;
    }
#if defined(_WIN32)
    const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (fd < 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR) {
        *error = "cannot read " + path + ": " + std::strerror(EISDIR);
#if defined(_WIN32)
        _close(fd);
#else
        close(fd);
#endif
        return -1;
    }
    return fd;
}

}  // namespace

int run_batch(std::vector<std::string> const& words, Globals const& globals) {
    static constexpr OptionRule options[] = {
        {"--help", false}, {"--threads", true}, {"--digits", true}, {"--delimiter", true}};
    const ScannedWords scanned = scan_words(words, options);
    if (!scanned.error.empty()) return usage_error(scanned.error, "batch");
    if (scanned.has("--help")) {
        standard_output().write(help_text("batch"));
        return EXIT_OK;
    }
    int threads = 1;
    if (scanned.has("--threads")) {
        const auto n = parse_whole(scanned.options.at("--threads"), 1, 1024);
        if (!n) return usage_error("--threads takes a whole number from 1 to 1024", "batch");
        threads = static_cast<int>(*n);
    }
    Layout layout;
    if (scanned.has("--digits") && !parse_digits(scanned.options.at("--digits"), &layout.digits))
        return usage_error("--digits takes a whole number from 1 to 17", "batch");
    if (scanned.has("--delimiter") && !parse_delimiter(scanned.options.at("--delimiter"), &layout.delimiter))
        return usage_error("--delimiter takes ',', ';', '|' or a tab (written \"tab\")", "batch");
    if (scanned.positional.size() > 1) return usage_error("batch reads one file (or standard input)", "batch");

    if (!scanned.positional.empty() && scanned.positional.front().empty())
        return usage_error("batch needs a file name (or - for standard input), not an empty one", "batch");
    const std::string path = scanned.positional.empty() ? "" : scanned.positional.front();
    std::string error;
    const int fd = open_input(path, &error);
    if (fd < 0) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_MODULE;
    }
    struct CloseInput {
        int fd;
        ~CloseInput() {
#if defined(_WIN32)
            if (fd > 0) _close(fd);
#else
            if (fd > 0) close(fd);
#endif
        }
    } close_input{fd};
    const std::string input_name = path.empty() || path == "-" ? "standard input" : path;

    ModuleSession session;
    if (!session.open(globals.module_path, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_MODULE;
    }

    // The first row decides the layout: a header by name, a header of
    // other names (skipped; position decides), or the first data row. The
    // blocks before it hold only blank lines and comments, and give nothing.
    BlockReader reader(fd);
    std::unique_ptr<Block> first = std::make_unique<Block>();
    bool any = false;
    while (!any && reader.fill(*first)) {
        if (first->leading_too_long != 0) {
            any = true;
            break;
        }
        long long line = first->first_line;
        for (std::string_view rest = first->text; !rest.empty() && !any; ++line) {
            const auto newline = rest.find('\n');
            std::string_view text = rest.substr(0, newline);
            rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
            if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
            if (skipped_line(text)) continue;
            any = true;
            if (text.size() > MAX_ROW_BYTES) break;
            RowScratch scratch;
            split_fields(text, layout.delimiter, scratch.unquoted, &scratch.split);
            layout.header = read_header(scratch.split.fields);
            if (!layout.header.error.empty()) {
                std::fprintf(stderr, "probacc2: %s, line %lld: %s\n", input_name.c_str(), line,
                             layout.header.error.c_str());
                return EXIT_USAGE;
            }
            if (layout.header.present) layout.header_line = line;
        }
    }
    if (!any && reader.failed()) {
        std::fprintf(stderr, "probacc2: cannot read %s: %s\n", input_name.c_str(), reader.reason().c_str());
        return EXIT_MODULE;
    }

    Output& out = standard_output();
    std::string head = "line";
    if (layout.header.by_name) {
        for (std::string const& name : layout.header.names) append_csv_field(head += layout.delimiter, name, layout.delimiter);
    } else {
        for (char const* name : POSITIONAL_COLUMNS) (head += layout.delimiter) += name;
    }
    for (char const* name : {"result", "status", "message"}) (head += layout.delimiter) += name;
    out.write(head + "\n");

    int exit_code = EXIT_OK;  // that of the first row that failed
    auto deliver = [&](Block const& block) {
        out.write(block.out);
        if (exit_code == EXIT_OK) exit_code = block.exit_code;
    };
    // The block that held the first row goes first; then the reader's.
    auto next_block = [&](std::unique_ptr<Block>& block) {
        if (first) {
            block = std::move(first);
            return any;
        }
        if (!block) block = std::make_unique<Block>();
        return reader.fill(*block);
    };

    if (threads == 1) {
        RowScratch scratch;
        std::unique_ptr<Block> block;
        while (!out.failed() && next_block(block)) {
            process_block(session, layout, *block, scratch);
            deliver(*block);
        }
    } else {
        const std::size_t in_flight_limit = std::min<std::size_t>(2 * static_cast<std::size_t>(threads) + 2,
                                                                  MAX_BLOCKS_IN_FLIGHT);
        std::vector<std::unique_ptr<Block>> spare;
        // Declared before the workers, so that they stop before the blocks go.
        std::deque<std::unique_ptr<Block>> in_flight;
        Workers workers(session, layout, threads);
        auto retire_front = [&] {
            deliver(*in_flight.front());
            spare.push_back(std::move(in_flight.front()));
            in_flight.pop_front();
        };
        bool more = true;
        while (!out.failed() && (more || !in_flight.empty())) {
            if (more && in_flight.size() < in_flight_limit) {
                std::unique_ptr<Block> block;
                if (!spare.empty()) {
                    block = std::move(spare.back());
                    spare.pop_back();
                }
                more = next_block(block);
                if (more) {
                    block->done = false;
                    workers.hand(block.get());
                    in_flight.push_back(std::move(block));
                }
                // Write what is finished without waiting.
                while (!in_flight.empty() && !out.failed() && workers.finished(in_flight.front().get())) retire_front();
                continue;
            }
            workers.wait(in_flight.front().get());
            retire_front();
        }
    }
    if (reader.failed() && !out.failed()) {
        out.flush();
        std::fprintf(stderr, "probacc2: cannot read %s: %s\n", input_name.c_str(), reader.reason().c_str());
        return EXIT_MODULE;
    }
    return exit_code;
}

}  // namespace cli
