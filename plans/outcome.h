// The outcome of one PROBACC2 call as the tool reports it, whichever source
// made the call (plans/acceptance_source.h), and the texts that say why a
// call was refused: each written here once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plans {

inline constexpr char const FUNCTION_NAME[] = "PROBACC2";
// The fewest and the most arguments a call takes (binomial; lot-size).
inline constexpr int MIN_ARGS = 6;
inline constexpr int MAX_ARGS = 7;

enum class OutcomeKind {
    Ok,          // the value is the probability
    WrongCount,  // the call did not have 6 or 7 arguments; nothing was evaluated
    Invalid,     // the routine refused an argument as outside its domain
    Bad,         // an argument was missing or not finite, or the evaluation failed
};

struct Outcome {
    OutcomeKind kind = OutcomeKind::Ok;
    std::int32_t status = 0;  // the routine's status (numeric/host_values.h)
    double value = 0.0;       // the probability (meaningful only when ok())
    int position = 0;         // the refused argument (1-based); 0 when none is named
    int count = 0;            // the number of arguments of the call
    std::string reason;       // why, in a user's words
    bool ok() const { return kind == OutcomeKind::Ok; }
};

// The outcome of a call of count values at args that returned status and
// value, the routine having marked the argument at `marked` (1-based; 0 for
// none). Both sources judge their results here, so that the same call gives
// the same outcome and words from either.
Outcome judge_call(double const* args, int count, std::int32_t status, double value, int marked);
// A call with a count outside [min_args, max_args], refused before it is made.
Outcome wrong_count(int count, int min_args, int max_args);
// A call that returned status while the platform raised the exception
// `code` (a host's source).
Outcome raised_exception(int count, std::int32_t status, unsigned code);

// The name of PROBACC2's argument at a position (1-based) in a call with
// count arguments: c1 r1 c2 n1 n2, then p (six) or D N (seven).
std::string_view argument_name(int position, int count);

// "argument 2 (r1) refused: the rejection number must be at least c1 + 2
// (here c1 = 1, r1 = 2); status 120836 (invalid argument)".
std::string describe(Outcome const& outcome);
// The same without the status: "argument 2 (r1) refused: ...".
std::string refusal_text(Outcome const& outcome);
// "ok", "bad argument", "invalid argument" or "unknown status".
std::string status_name(std::int32_t status);

}  // namespace plans
