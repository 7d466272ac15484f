// The tool's side of the answers layer's readers: a command's scanned words
// as a raw request, a refusal printed, the file options and the module
// opened. Every value is judged by the layer's one reader of it
// (answers/readers.h): the plan's numbers are read as PROBACC2 reads them,
// an option's value strictly in its range.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "answers/module_source.h"
#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "cli/options/arguments.h"

namespace cli {

// The command's words as the answers layer reads them: each option by its
// name without the dashes and with '_' for '-' ("--second-sample" ->
// second_sample), its value as text (a flag as a flag); the positional
// words under the names given, in order (more words than names are left
// out: the command counts its words itself).
answers::RawRequest raw_request(ScannedWords const& scanned, std::string_view command,
                                std::vector<std::string_view> const& positional_names = {});
// The names of a plan command's positional words: one word is the plan
// c1,r1,c2,n1,n2, five are its numbers, none is no plan. Any other count:
// the refusal printed and its exit code.
int plan_fields(ScannedWords const& scanned, std::string const& command, std::vector<std::string_view>* names);
// Prints a refusal ("probacc2: <message>", and for a request that could
// not be read the pointer to the command's help) and returns its exit code.
int refuse(answers::Refusal const& refusal, std::string const& command);

// A file option (--svg, --html): EXIT_OK with *path set when it is given
// (left as it is when not), or the usage error of an empty name.
int read_file_option(ScannedWords const& scanned, std::string const& option, std::string const& command,
                     std::string* path);

// Loads the module for a command; EXIT_OK, or the message printed and
// EXIT_SYSTEM.
int open_module(answers::ModuleSource& session, std::string const& path);

}  // namespace cli
