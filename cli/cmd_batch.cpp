// probacc2 batch: one evaluation per CSV row. The input is cut into blocks
// of whole rows; each block is parsed, evaluated and formatted on one of the
// worker threads, and the blocks are written in input order. A fixed number
// of blocks is in flight at once, so memory stays bounded however long the
// input is; every input row gives one output row, a refused one included.
#include <algorithm>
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
};

// One input row in a block: its line number and its text (offset and size in
// the block's text), or the length of a row too long to be read.
struct RowRef {
    long long line;
    std::uint32_t offset;
    std::uint32_t size;
    unsigned long long too_long;  // 0 for a row that was read
};

struct Block {
    std::string text;
    std::vector<RowRef> rows;
    std::string out;        // the output lines of the rows
    int exit_code = EXIT_OK;  // that of the block's first failing row
    bool done = false;
    void clear() {
        text.clear();
        rows.clear();
        out.clear();
        exit_code = EXIT_OK;
        done = false;
    }
};

// Per worker: the buffers one row's reading needs, kept between rows.
struct RowScratch {
    std::string unquoted;
    SplitLine split;
    std::string message;
};

void append_number(std::string& out, long long n) {
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr);
}

// Appends the output line of one row; returns the row's exit code.
int format_row(ModuleSession& session, Layout const& layout, RowRef const& ref, std::string_view text,
               RowScratch& scratch, std::string& out) {
    const char d = layout.delimiter;
    Header const& header = layout.header;
    const std::size_t echo_columns = header.by_name ? header.names.size() : 7;
    std::string& message = scratch.message;
    message.clear();

    append_number(out, ref.line);
    std::vector<std::string_view> const& fields = scratch.split.fields;
    int count = 0;
    double args[MAX_ARGS];
    if (ref.too_long != 0) {
        message = "the row is " + std::to_string(ref.too_long) + " bytes long, over the limit of " +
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
    const bool echo = ref.too_long == 0 && !scratch.split.unclosed_quote &&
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
    const Outcome o = session.evaluate(args, count);
    if (o.ok()) append_probability(out, o.value, layout.digits);
    out += d;
    append_number(out, o.status);
    out += d;
    if (!o.ok()) append_csv_field(out, refusal_text(o), d);
    out += '\n';
    return o.exit_code;
}

void process_block(ModuleSession& session, Layout const& layout, Block& block, RowScratch& scratch) {
    block.out.reserve(block.text.size() * 3 + 64);
    for (RowRef const& ref : block.rows) {
        const int code = format_row(session, layout, ref, std::string_view(block.text).substr(ref.offset, ref.size),
                                    scratch, block.out);
        if (block.exit_code == EXIT_OK) block.exit_code = code;
    }
}

// The input's rows in blocks; the first row taken out beforehand to read
// the header.
class BlockReader {
public:
    explicit BlockReader(int fd) : lines_(fd) {}

    // The first row that is not blank or a comment; false at the end of
    // the input or on an error.
    bool first_row(std::string* text, RowRef* ref) {
        for (;;) {
            std::string_view line;
            unsigned long long length = 0;
            const LineReader::Got got = lines_.next(&line, &length);
            if (got == LineReader::Got::End || got == LineReader::Got::Error) return false;
            ++line_number_;
            if (got == LineReader::Got::TooLong) {
                *ref = {line_number_, 0, 0, length};
                text->clear();
                return true;
            }
            if (skipped_line(line)) continue;
            text->assign(line);
            *ref = {line_number_, 0, static_cast<std::uint32_t>(line.size()), 0};
            return true;
        }
    }

    // Fills block with the next rows (about BLOCK_BYTES of them); false when
    // none was left or a read failed (failed() tells which).
    bool fill(Block& block) {
        while (block.text.size() < BLOCK_BYTES) {
            std::string_view line;
            unsigned long long length = 0;
            const LineReader::Got got = lines_.next(&line, &length);
            if (got == LineReader::Got::End) break;
            if (got == LineReader::Got::Error) {
                failed_ = true;
                break;
            }
            ++line_number_;
            if (got == LineReader::Got::TooLong) {
                block.rows.push_back({line_number_, static_cast<std::uint32_t>(block.text.size()), 0, length});
                continue;
            }
            if (skipped_line(line)) continue;
            block.rows.push_back({line_number_, static_cast<std::uint32_t>(block.text.size()),
                                  static_cast<std::uint32_t>(line.size()), 0});
            block.text.append(line);
        }
        return !block.rows.empty();
    }

    bool failed() const { return failed_; }
    std::string reason() const { return lines_.reason(); }

private:
    LineReader lines_;
    long long line_number_ = 0;
    bool failed_ = false;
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
    // other names (skipped; position decides), or the first data row.
    BlockReader reader(fd);
    std::string first_text;
    RowRef first{};
    const bool any = reader.first_row(&first_text, &first);
    if (!any && reader.failed()) {
        std::fprintf(stderr, "probacc2: cannot read %s: %s\n", input_name.c_str(), reader.reason().c_str());
        return EXIT_MODULE;
    }
    bool first_is_row = any;
    if (any && first.too_long == 0) {
        RowScratch scratch;
        split_fields(first_text, layout.delimiter, scratch.unquoted, &scratch.split);
        layout.header = read_header(scratch.split.fields);
        if (!layout.header.error.empty()) {
            std::fprintf(stderr, "probacc2: %s, line %lld: %s\n", input_name.c_str(), first.line,
                         layout.header.error.c_str());
            return EXIT_USAGE;
        }
        first_is_row = !layout.header.present;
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
    std::vector<std::unique_ptr<Block>> spare;
    auto fresh_block = [&] {
        if (spare.empty()) return std::make_unique<Block>();
        std::unique_ptr<Block> b = std::move(spare.back());
        spare.pop_back();
        b->clear();
        return b;
    };
    auto next_block = [&](Block& block) {
        if (first_is_row) {
            first_is_row = false;
            first.offset = 0;
            block.rows.push_back(first);
            block.text = first_text;
        }
        reader.fill(block);
        return !block.rows.empty();
    };

    if (threads == 1) {
        RowScratch scratch;
        Block block;
        while (!out.failed()) {
            block.clear();
            if (!next_block(block)) break;
            process_block(session, layout, block, scratch);
            deliver(block);
        }
    } else {
        const std::size_t in_flight_limit = std::min<std::size_t>(2 * static_cast<std::size_t>(threads) + 2,
                                                                  MAX_BLOCKS_IN_FLIGHT);
        // Declared before the workers, so that they stop before the blocks go.
        std::deque<std::unique_ptr<Block>> in_flight;
        Workers workers(session, layout, threads);
        bool more = true;
        while (!out.failed() && (more || !in_flight.empty())) {
            if (more && in_flight.size() < in_flight_limit) {
                std::unique_ptr<Block> block = fresh_block();
                if (next_block(*block)) {
                    workers.hand(block.get());
                    in_flight.push_back(std::move(block));
                } else {
                    more = false;
                }
                // Write what is finished without waiting.
                while (!in_flight.empty() && workers.finished(in_flight.front().get()) && !out.failed()) {
                    deliver(*in_flight.front());
                    spare.push_back(std::move(in_flight.front()));
                    in_flight.pop_front();
                }
                continue;
            }
            workers.wait(in_flight.front().get());
            deliver(*in_flight.front());
            spare.push_back(std::move(in_flight.front()));
            in_flight.pop_front();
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
