// What a reader or an answer gives instead of a record: the refusal, as a
// value. Nothing in the answers layer prints; each front end shows a
// refusal its own way (the tool: "probacc2: <message>" on standard error and
// the exit code; the Python package: an exception; the page: a message by
// the field).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "plans/outcome.h"

namespace answers {

// The exit codes of the tool's commands (listed in its help); the other
// front ends map them to their own kinds of error.
enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_USAGE = 1,    // the request could not be read; nothing was evaluated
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

struct Refusal {
    std::string message;  // in a user's words, without the program's name
    std::string field;    // the raw request's field it concerns ("points", "c1"); "" for the request as a whole
    int exit_code = EXIT_USAGE;
    // The request could not be read as written: a front end points to its
    // help (the tool: "Try 'probacc2 oc --help'."). False for a refusal of
    // the module's or of the analysis.
    bool help = false;
};

inline Refusal usage_refusal(std::string message, std::string field = {}) {
    return Refusal{std::move(message), std::move(field), EXIT_USAGE, true};
}

// A record, or why there is none.
template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Refusal refusal) : v_(std::move(refusal)) {}
    bool ok() const { return std::holds_alternative<T>(v_); }
    T const& operator*() const { return std::get<T>(v_); }
    T& operator*() { return std::get<T>(v_); }
    T const* operator->() const { return &std::get<T>(v_); }
    T* operator->() { return &std::get<T>(v_); }
    Refusal const& refusal() const { return std::get<Refusal>(v_); }

private:
    std::variant<T, Refusal> v_;
};

// A refused or failed call as the user reads it (label first, where several
// plans are named): the quality is the request's own (no argument named),
// and a lot size is --lot N.
Refusal refusal_of(plans::Outcome failure, std::string const& label = {});

}  // namespace answers
