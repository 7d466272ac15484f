// The exit codes of every subcommand (listed in --help), and the one of a
// PROBACC2 call's outcome: the answers layer's, which every front end maps.
#pragma once

#include "answers/refusal.h"

namespace cli {

using answers::ExitCode;
using answers::EXIT_OK;
using answers::EXIT_USAGE;
using answers::EXIT_INVALID;
using answers::EXIT_BAD;
using answers::EXIT_SYSTEM;
using answers::EXIT_NOT_MET;
using answers::EXIT_NOT_PROVEN;
using answers::exit_code_of;

}  // namespace cli
