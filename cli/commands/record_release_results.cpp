// probacc2_release_results MODULE REFERENCES OUTPUT: records PROBACC2's
// status and result bits for every row of REFERENCES/probacc2_reference.txt
// as MODULE gives them on this machine, with the C runtime named, into
// OUTPUT: the release results that probacc2 verify compares bit for bit.
// Run by the build (never installed).
#include <cstdio>
#include <string>

#include "answers/module_source.h"
#include "cli/commands/machine.h"
#include "cli/io/output.h"
#include "plans/verification.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MODULE REFERENCES OUTPUT\n", argv[0]);
        return 1;
    }
    answers::ModuleSource session;
    std::string error;
    if (!session.open(argv[1], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 4;
    }
    const std::string text = plans::record_release_results(session, argv[2], cli::c_runtime_name(), &error);
    if (text.empty() || !cli::write_output_file(argv[3], text, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 4;
    }
    return 0;
}
