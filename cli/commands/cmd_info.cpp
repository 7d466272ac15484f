// probacc2 info: the module's identification, as a host reads it: the
// ImageInformationBlock returned by mcn_main, the VersionRecord copied out by
// tkvercn1, and the catalogue's function list.
#include <cstdio>

#include "answers/module_source.h"
#include "cli/options/arguments.h"
#include "cli/commands/commands.h"
#include "cli/options/options.h"
#include "cli/io/output.h"
#include "cli/commands/record_header.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/table.h"

namespace cli {

using namespace plans;
using namespace text;

int run_info(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "info");
    if (!scanned.error.empty()) return usage_error(scanned.error, "info");
    if (scanned.has("--help")) {
        standard_output().write(help_text("info"));
        return EXIT_OK;
    }
    if (!scanned.positional.empty()) return usage_error("info takes no arguments", "info");

    answers::ModuleSource session;
    std::string error;
    if (!session.open(globals.module_path, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    const refhost::Identification id = session.host().identification();
    const std::vector<refhost::Function> functions = session.host().functions();

    std::vector<std::vector<std::string>> rows = {
        {"module", id.module_name},
        {"file", session.path()},
        {"release", id.release},
        {"version", id.short_version},
        {"build date", id.build_date},
        {"built", id.version_texts[16]},
        {"build time", std::to_string(static_cast<long long>(id.version_words[3])) + " s since 1970-01-01 UTC"},
        {"release id", id.version_texts[0]},
        {"build tag", id.version_texts[1]},
        {"tkvercn1", "returned " + std::to_string(id.version_status)},
    };
    for (std::size_t i = 0; i < functions.size(); ++i) {
        refhost::Function const& f = functions[i];
        rows.push_back({i == 0 ? "functions" : "",
                        f.name + " (" + std::to_string(f.min_args) +
                            (f.max_args != f.min_args ? " to " + std::to_string(f.max_args) : std::string()) +
                            " arguments)"});
    }
    if (functions.empty()) rows.push_back({"functions", "none"});
    // Names left-aligned, values after them.
    std::size_t width = 0;
    for (auto const& r : rows) width = std::max(width, r[0].size());
    Output& out = standard_output();
    for (auto const& r : rows) out.write(r[0] + std::string(width - r[0].size() + 2, ' ') + r[1] + "\n");
    if (!id.legal_notice.empty()) out.write("\n" + id.legal_notice.substr(id.legal_notice[0] == ' ') + "\n");
    return EXIT_OK;
}

int run_version(Globals const& globals) {
    Output& out = standard_output();
    out.write("probacc2 " + std::string(tool_version()) + "\n");
    answers::ModuleSource session;
    std::string error;
    if (!session.open(globals.module_path, &error)) {
        out.flush();
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    // From the image information block (release, build date) and the
    // version record (platform tag, word 15).
    const refhost::Identification id = session.host().identification();
    out.write("module " + id.module_name + " " + id.short_version + ", release " + id.release + ", built " +
              id.build_date + ", platform " + id.version_texts[15] + "\n");
    out.write("module file " + session.path() + "\n");
    return EXIT_OK;
}

}  // namespace cli
