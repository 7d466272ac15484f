// The batch's input: opened once, read in blocks of whole records. Only
// where records end is looked at here (to end a block after a whole record
// and to number the next one's lines); splitting records and everything
// after is the workers' part.
#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/options/arguments.h"
#include "text/csv.h"

namespace cli {

using text::MAX_ROW_BYTES;
using text::RecordScanner;

// A block holds whole records up to about this many bytes of input.
inline constexpr std::size_t BLOCK_BYTES = 128 * 1024;
static_assert(BLOCK_BYTES > MAX_ROW_BYTES + 1, "a block ends a record that fits the row limit");

// A record too long to keep: its bytes were skipped as they came.
struct TooLong {
    unsigned long long bytes = 0;  // 0: there is none
    bool unclosed_quote = false;   // it ran to the end of the input inside a quoted field
};

// A block: whole records of the input, the first starting on first_line,
// read by one worker, which writes their output lines into out.
struct Block {
    long long first_line = 1;
    // A record too long to keep, which comes before text, starting on
    // first_line and spanning leading_lines line breaks. A blank line or a
    // comment too long to keep is left out: leading_lines counts its line
    // breaks, and leading says there is none.
    TooLong leading;
    long long leading_lines = 0;
    std::string text;  // records, each ending with '\n' (the input's last one may not)
    std::string out;
    int exit_code = EXIT_OK;  // that of the block's first failing row
    bool done = false;
};

// The input file, or standard input for "" and "-"; closed with the object.
class InputFile {
public:
    // Refuses what cannot be read as a file of rows (a directory); *error
    // says why ("cannot read PATH: Is a directory").
    bool open(std::string const& path, std::string* error);
    ~InputFile();
    int descriptor() const { return fd_; }
    // "standard input", or the path, for messages.
    std::string const& name() const { return name_; }

private:
    int fd_ = -1;
    std::string name_;
};

// An open input file's bytes as a std::istream, for the commands that read
// their input as lines (switch): the file is opened by InputFile, so that a
// name is read as the batch reads it (UTF-8 on Windows too, "-" for standard
// input, a directory refused).
class InputStream : private std::streambuf, public std::istream {
public:
    explicit InputStream(InputFile const& file) : std::istream(this), fd_(file.descriptor()) {}
    // Whether a read failed, and the system's reason.
    bool failed() const { return error_ != 0; }
    std::string reason() const;

private:
    std::streambuf::int_type underflow() override;
    int fd_;
    int error_ = 0;
    char buffer_[1 << 16];
};

class BlockReader {
public:
    BlockReader(int fd, char delimiter) : fd_(fd), scanner_(delimiter) {}

    // Fills block with the next records; false when the input had nothing
    // more (failed() tells whether a read failed).
    bool fill(Block& block);

    bool failed() const { return error_ != 0; }
    std::string reason() const;

private:
    std::size_t read_some(char* to, std::size_t size);
    std::size_t whole_records(std::string_view text);
    void start_skip(std::string_view tail);
    bool finish_skip(Block& block);

    int fd_;
    RecordScanner scanner_;  // at the end of what was read, within the record being read
    bool at_start_ = true;
    bool eof_ = false;
    int error_ = 0;
    long long next_line_ = 1;
    std::string carry_;  // the start of a record the last block did not end
    bool skipping_ = false;
    unsigned long long skipped_ = 0;  // bytes of the record being skipped so far
    long long skipped_lines_ = 0;     // line breaks in it so far
    char last_skipped_ = 0;
    bool skipped_comment_ = false;  // the record being skipped is a comment
    bool skipped_blank_ = false;    // it holds only blanks so far
    bool left_out() const { return skipped_comment_ || skipped_blank_; }
    std::vector<char> skip_buffer_;
};

}  // namespace cli
