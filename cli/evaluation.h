// The tool as a host of the module: loads tirsolek through the reference
// host (mcn_main, the catalogue), finds "PROBACC2" by name, calls it through
// argument frames and turns each status into a user's message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/refhost.h"

namespace cli {

// Status codes of an evaluation routine.
inline constexpr std::int32_t STATUS_OK = 0;
inline constexpr std::int32_t STATUS_BAD_ARGUMENT = 120833;
inline constexpr std::int32_t STATUS_INVALID_ARGUMENT = 120836;

inline constexpr char const FUNCTION_NAME[] = "PROBACC2";
// The most arguments a call takes (the lot-size form).
inline constexpr int MAX_ARGS = 7;

// The outcome of one call of PROBACC2, as the tool reports it.
struct Outcome {
    int exit_code = 0;       // EXIT_OK, EXIT_INVALID or EXIT_BAD
    std::int32_t status = 0;  // the routine's status
    double value = 0.0;      // the probability (meaningful only with STATUS_OK)
    int position = 0;        // the refused argument (1-based); 0 when none is named
    int count = 0;           // the number of arguments of the call
    std::string reason;      // why, in a user's words
    bool ok() const { return exit_code == 0; }
};

// "argument 2 (r1) refused: the rejection number must be at least c1 + 2
// (here c1 = 1, r1 = 2); status 120836 (invalid argument)".
std::string describe(Outcome const& outcome);
// The same without the status: "argument 2 (r1) refused: ...".
std::string refusal_text(Outcome const& outcome);
std::string status_name(std::int32_t status);

// The module the tool loads without --module: tirsolek.so beside the running
// executable, else ../lib/tirsolek/tirsolek.so from it (an installed tool);
// on Windows tirsolek.dll beside the .exe. Empty when the executable's own
// path is unknown.
std::string default_module_path();

class ModuleSession {
public:
    // Loads the module at path (the one beside the executable when empty) and
    // looks up PROBACC2 in its catalogue.
    bool open(std::string const& path, std::string* error);

    // One call through a fresh argument frame. Safe to call from several
    // threads at once.
    Outcome evaluate(std::vector<double> const& args);
    // The same for count values at args, without allocating on success.
    Outcome evaluate(double const* args, int count);

    refhost::Host& host() { return *host_; }
    std::string const& path() const { return path_; }
    refhost::Function const& function() const { return *function_; }

private:
    std::unique_ptr<refhost::Host> host_;
    refhost::Function const* function_ = nullptr;
    std::string path_;
};

}  // namespace cli
