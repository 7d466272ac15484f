// probacc2: acceptance probabilities and OC curves of double-sampling plans,
// computed by the tirsolek module through its host interface.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options/arguments.h"
#include "cli/commands/commands.h"
#include "cli/commands/machine.h"
#include "cli/commands/reference_digests.h"
#include "cli/io/output.h"
#include "cli/options/standard_plans.h"
#include "text/quote.h"

#if defined(_WIN32)
#include "platform/wide_text.h"
#endif

namespace {

int dispatch(int argc, char** argv) {
    using namespace cli;
    std::vector<std::string> words;
    Globals globals;
    // --module may stand anywhere before "--".
    bool options_ended = false;
    if (argc > 1) globals.command_line.assign(argv + 1, argv + argc);
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (!options_ended && word == "--") options_ended = true;
        const bool separate = word == "--module", joined = word.rfind("--module=", 0) == 0;
        if (!options_ended && (separate || joined)) {
            if (separate && i + 1 >= argc) return usage_error("option --module needs a path", "");
            globals.module_path = separate ? argv[++i] : word.substr(9);
            // An empty path would silently mean the default module.
            if (globals.module_path.empty()) return usage_error("option --module needs a path, not an empty one", "");
            continue;
        }
        words.push_back(word);
    }
    if (globals.module_path.empty()) globals.module_path = default_module_path();
    globals.reference_digests = reference_digests();

    if (words.empty()) {
        std::fputs(help_text("").c_str(), stderr);
        return EXIT_USAGE;
    }
    const std::string command = words.front();
    std::vector<std::string> rest(words.begin() + 1, words.end());
    if (command == "--help" || command == "-h" || command == "help") {
        if (rest.size() > 1) return usage_error("help takes one command at most", "");
        const std::string topic = rest.empty() ? "" : rest.front();
        const std::string text = help_text(topic);
        if (text.empty()) return usage_error("no help on " + text::quoted_input(topic), "");
        standard_output().write(text);
        return EXIT_OK;
    }
    if (command == "--version") {
        if (!rest.empty()) return usage_error("--version takes no arguments", "");
        return run_version(globals);
    }
    if (Command const* c = find_command(command)) {
        if (c->standard_plans) {
            std::string error;
            if (!expand_standard_plans(command, &rest, &globals.standard_plans, &error))
                return usage_error(error, command);
        }
        return c->run(rest, globals);
    }
    if (looks_like_number(command) || command == "--") return run_evaluate(words, globals);
    // Options of the evaluation form, or six or seven words one of which is
    // not a number: the evaluation form names the argument it cannot read.
    if (command.rfind("-", 0) == 0 || words.size() == 6 || words.size() == 7) return run_evaluate(words, globals);
    return usage_error("unknown command '" + command + "'", "");
}

}  // namespace

#if defined(_WIN32)
// The words as the system has them, in UTF-16, turned into the UTF-8 that
// the tool keeps every text in: the ANSI argv of main cannot carry a file
// name outside the ANSI code page ("plänё_日本.csv"). Linked with -municode.
int wmain(int argc, wchar_t** wide_argv) {
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) words.push_back(utf8_from_wide(wide_argv[i]));
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    cli::prepare_standard_streams();
    const int exit_code = dispatch(argc, argv.data());
    return cli::standard_output().finish(exit_code);
}
#else
int main(int argc, char** argv) {
    cli::prepare_standard_streams();
    const int exit_code = dispatch(argc, argv);
    // Every command's output is complete only once it reached the system.
    return cli::standard_output().finish(exit_code);
}
#endif
