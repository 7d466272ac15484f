// The exit codes of every subcommand (listed in --help), and the one of a
// PROBACC2 call's outcome.
#pragma once

#include "plans/outcome.h"

namespace cli {

enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_USAGE = 1,    // the command line or an input row could not be read; nothing was evaluated
    EXIT_INVALID = 2,  // the module refused an argument as outside its domain
    EXIT_BAD = 3,      // an argument was missing or not finite, or the evaluation failed
    EXIT_SYSTEM = 4,   // the module could not be loaded, or a file or stream could not be read or written
    EXIT_NOT_MET = 5,  // assess: the plan does not meet a risk point; design: no plan in the searched space meets both
    EXIT_NOT_PROVEN = 6,  // design: the budget of calls ran out; the best plan found so far is printed, not proven least
};

// EXIT_OK, EXIT_USAGE (a call with the wrong number of arguments),
// EXIT_INVALID or EXIT_BAD.
inline int exit_code_of(plans::Outcome const& outcome) {
    switch (outcome.kind) {
        case plans::OutcomeKind::Ok: return EXIT_OK;
        case plans::OutcomeKind::WrongCount: return EXIT_USAGE;
        case plans::OutcomeKind::Invalid: return EXIT_INVALID;
        case plans::OutcomeKind::Bad: return EXIT_BAD;
    }
    return EXIT_BAD;
}

}  // namespace cli
