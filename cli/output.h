// Everything the tool writes goes through here, so that no write can fail
// unnoticed: standard output through one checked writer, files through an
// atomic replace, probabilities through one formatter.
//
//   Output& out = standard_output();
//   out.write("p,pa\n");                     // buffered; false once any write failed
//   out.write(probability_text(pa, digits));
//   return out.finish(EXIT_OK);               // flush; 4 and a message if anything failed
//
//   std::string why;
//   if (!write_file_atomically("oc.svg", svg, &why)) ...  // why: "cannot write oc.svg: ..."
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The process's standard output with every write and the final flush
// checked. Text is collected in a buffer and handed to the system in large
// pieces. The first failure is kept: later writes are dropped and return
// false, and finish() reports it. A write to a pipe whose reader has gone
// (EPIPE, with SIGPIPE ignored) prints the message and ends the process at
// once with exit code 4. Not thread-safe: one thread writes.
class Output {
public:
    // Appends text; false once a write has failed (nothing more is written).
    bool write(std::string_view text);
    // Hands the buffer to the system and flushes it; false on failure.
    bool flush();
    // Whether a write or flush has failed, and the system's reason.
    bool failed() const { return error_ != 0; }
    std::string reason() const;
    // Flushes, then: when anything failed, prints "probacc2: cannot write to
    // standard output: <reason>" on standard error and returns EXIT_MODULE;
    // otherwise returns exit_code. Every command ends with this.
    int finish(int exit_code);

private:
    void fail(int error);
    std::string buffer_;
    int error_ = 0;
};

// The one writer of standard output.
Output& standard_output();

// Makes sure descriptors 0, 1 and 2 are open (POSIX): a closed one is
// reopened on /dev/null in the wrong direction, so that a file the tool
// opens never takes its number and writes to a closed standard output fail
// with EBADF instead of landing in that file. On Windows, puts standard
// output in binary mode, so that output bytes are the same on every
// platform. Called first thing in main.
void prepare_standard_streams();

// Writes text to path through a temporary file beside it (same directory,
// name path + ".tmp" + a unique suffix), renamed over path only once the
// whole text is written and the file closed. On failure the temporary is
// removed, path is left as it was, and *error says what failed and why:
// "cannot write PATH: No space left on device".
bool write_file_atomically(std::string const& path, std::string_view text, std::string* error);

// A probability as printed: digits == 0 gives the shortest decimal that reads
// back as the same double ("0.1", "1e-05"); 1 to 17 that many significant
// digits ("%.*g" style, no trailing zeros). "nan", "inf", "-inf" for the
// non-finite values.
inline constexpr int DIGITS_SHORTEST = 0;
inline constexpr int DIGITS_MAX = 17;
std::string probability_text(double value, int digits);
// The same, appended to out without a temporary (the batch's hot path).
void append_probability(std::string& out, double value, int digits);

// Reads the value of --digits: a whole number from 1 to 17. Returns false
// (and leaves *digits) when the text is not one.
bool parse_digits(std::string_view text, int* digits);

}  // namespace cli
