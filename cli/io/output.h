// Everything the tool writes goes through here, so that no write can fail
// unnoticed: standard output through one checked writer, files through one
// writer that replaces a regular file atomically (numbers through
// text/numbers.h).
//
//   Output& out = standard_output();
//   out.write("p,pa\n");                     // buffered; false once any write failed
//   out.write(probability_text(pa, digits));
//   return out.finish(EXIT_OK);               // flush; 4 and a message if anything failed
//
//   std::string why;
//   if (!write_output_file("oc.svg", svg, &why)) ...  // why: "cannot write oc.svg: ..."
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
    // standard output: <reason>" on standard error and returns EXIT_SYSTEM;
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

// The file outputs (--svg, --html): text written to the file a user names.
//
//   "-"                 standard output (through standard_output()); so are
//                       /dev/stdout, /dev/fd/1 and /proc/self/fd/1, and the
//                       regular file standard output is redirected to, by
//                       any name (POSIX); /dev/stderr and the other
//                       descriptors of the process
//                       are written as they are. A command whose file goes
//                       to standard output writes nothing else there
//                       (goes_to_standard_output)
//   a regular file      replaced atomically once this user may write it as
//                       the shell's ">" would (a write-protected file is
//                       refused with the system's reason; root writes a
//                       0444 file, as its shell does): the text goes into a
//                       temporary file beside it, with a short name of its
//                       own (".probacc2-PID-N.tmp", so that any name the
//                       directory takes can be written), which takes the old
//                       file's mode (and its owner and group where the
//                       system allows it) and is renamed over it once the
//                       whole text is written and the file closed
//                       (where the directory takes no temporary, or does not
//                       let the file be replaced: read-only, or sticky with
//                       another user's file): written in place, the space
//                       reserved first where the file system can, and the
//                       old text put back when a write fails
//   no file yet         created the same way, with the usual mode (0666
//                       less the umask); a directory that takes no new file
//                       is named as the reason
//   a symbolic link     followed, through a chain of links too; the file it
//                       names at last is written as above, in its own
//                       directory, and the links stay
//   a device, a FIFO    written directly, as GNU tools write them (a FIFO
//   or a terminal       waits for its reader); on Windows the device names
//                       (NUL, CON, COM1, ...) and pipes too
//   a directory,        refused
//   a socket
//
// A temporary file is removed when SIGINT, SIGTERM or SIGHUP ends the
// process during the write (which then still dies of that signal). On
// failure the target is left as it was (unless it was being written
// directly), and *error says what failed and why: "cannot write PATH: No
// space left on device"; the command then ends with EXIT_SYSTEM. The file
// name is in UTF-8 on every platform.
bool write_output_file(std::string const& path, std::string_view text, std::string* error);

// Whether a write to path goes to standard output: "-", a name of the
// process's descriptor 1, or of the regular file it writes to (through
// links too). The command then prints
// nothing else on standard output.
bool goes_to_standard_output(std::string const& path);

// The file name that means standard output.
inline constexpr std::string_view STANDARD_OUTPUT_NAME = "-";
// A file name as messages show it: "standard output" for "-".
std::string shown_file_name(std::string const& path);
// The usage message for a file option given an empty file name ("--svg
// needs a file name, or - for standard output"), or "" for a name.
std::string file_name_problem(std::string_view option, std::string_view path);

}  // namespace cli
