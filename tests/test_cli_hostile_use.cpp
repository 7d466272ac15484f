// End-to-end tests of hostile use: output that cannot be written (a full
// device, a reader that has gone, a closed descriptor), input that is not a
// file of rows, words at the edge of the number syntax, a comparison too
// large for memory, and a failed plot that leaves no file behind; each ends
// with the documented exit code and a reason. The largest comparisons taken
// stay under 100 MB.
#include "cli_harness.h"

namespace {

// Each case: the command, its standard input, where standard output goes
// ("" for a file), the exit code and a fragment of the message on standard
// error ("" for none at all); for the Windows build under wine, another
// fragment where its C library words the reason differently, or SKIP where
// Windows cannot pass the case's words (a command line in the ANSI code
// page has no byte-order mark).
inline constexpr char const SKIP[] = "(skip)";
struct HostileCase {
    std::string args;
    std::string input;
    std::string stdout_to;
    int exit_code;
    std::string message;
    char const* windows_message = nullptr;
};

// Many rows, so that the output outgrows a pipe's buffer.
std::string many_rows(int n) {
    std::string rows;
    for (int i = 0; i < n; ++i) rows += "1,4,4,50,100,0.02\n";
    return rows;
}

// n different double plans, as compare takes them.
std::string many_plans(int n) {
    std::string plans;
    for (int i = 0; i < n; ++i) plans += " 1,4,4,50," + std::to_string(100 + i);
    return plans;
}

TEST_F(Cli, HostileUseEndsWithTheDocumentedExitCodeAndAReason) {
    const std::string dir = scratch_dir() + "/a-directory";
    make_dir(dir);
    const std::string full = "/dev/full";
    const std::string no_space = "cannot write to standard output: No space left on device";
    const std::vector<HostileCase> cases = {
        // Output that cannot be written: every command, exit 4 and the reason.
        {"1 4 4 50 100 0.02", "", full, 4, no_space},
        {"evaluate 1 4 4 50 100 10 1000", "", full, 4, no_space},
        {"oc --no-svg", "", full, 4, no_space},
        {"oc --csv", "", full, 4, no_space},
        {"oc --json", "", full, 4, no_space},
        {"info", "", full, 4, no_space},
        {"--version", "", full, 4, no_space},
        {"--help", "", full, 4, no_space},
        {"assess 2 5 4 108 108 --aql 0.01 --ltpd 0.05", "", full, 4, no_space},
        {"design --aql 0.01 --ltpd 0.05", "", full, 4, no_space},
        {"compare 1,4,4,50,100 90,2", "", full, 4, no_space},
        {"report 1 4 4 50 100 --html " + scratch_dir() + "/full.html", "", full, 4, no_space},
        {"batch", "1,4,4,50,100,0.02\n", full, 4, no_space},
        {"batch --threads 4", many_rows(20000), full, 4, no_space},
        // A reader that has gone ends the run with the reason.
        {"batch", many_rows(20000), CLOSED_PIPE, 4, "cannot write to standard output: Broken pipe",
         "cannot write to standard output: "},
        {"batch --threads 3", many_rows(20000), CLOSED_PIPE, 4, "cannot write to standard output: Broken pipe",
         "cannot write to standard output: "},
        // A closed standard output.
        {"1 4 4 50 100 0.02", "", CLOSED_OUTPUT, 4, "cannot write to standard output: Bad file descriptor", SKIP},
        {"batch", many_rows(10), CLOSED_OUTPUT, 4, "cannot write to standard output: Bad file descriptor", SKIP},
        // Input that is not a file of rows.
        {"batch " + dir, "", "", 4, "cannot read " + dir + ": "},
        {"batch " + dir + "/none.csv", "", "", 4, "cannot read " + dir + "/none.csv: No such file or directory"},
        // A plot that cannot be written names the file and the reason.
        {"oc --svg /nonexistent/oc.svg", "", "", 4, "cannot write /nonexistent/oc.svg: No such file or directory"},
        // Words that start with a dash and a digit or a point are numbers.
        {"1 4 4 50 100 -1e309", "", "", 1, "argument 6 (p): '-1e309' is outside the range of a double"},
        {"1 4 4 50 100 -0x1", "", "", 1, "argument 6 (p): '-0x1' is not a number"},
        {"1 4 4 50 100 -.5", "", "", 2, "argument 6 (p) refused: the value must not be negative"},
        {"oc 1 4 4 50 100 --max -1e-400", "", "", 1, "--max takes a p above 0 and at most 1"},
        // Underflow gives the nearest double: 0, or the smallest subnormal.
        {"1 4 4 50 100 1e-400", "", "", 0, ""},
        {"1 4 4 50 100 -1e-400", "", "", 0, ""},
        {"1 4 4 50 100 2e-324", "", "", 0, ""},
        // Invisible characters in a quoted word are shown.
        {"1 4 4 50 100 \xEF\xBB\xBF" "0.02", "", "", 1, "argument 6 (p): '\\u{FEFF}0.02' is not a number", SKIP},
        {"1 4 4 50 100 0.02\x01", "", "", 1, "'0.02\\x01' is not a number"},
        // The command word of the evaluation form, and --digits.
        {"evaluate 1 4 4 50 100 0.02 --digits 3", "", "", 0, ""},
        {"1 4 4 50 100 0.02 --digits 18", "", "", 1, "--digits takes a whole number from 1 to 17"},
        // The grid of whole D cannot end below one defective.
        {"oc 1 4 4 50 100 --lot 1000 --max 0.5 --csv", "", "", 1, "--max"},
        // Headers that cannot be read by name; options of batch.
        {"batch", "N,c1,r1,c2,n1,n2,p\n", "", 1, "names both p (binomial model) and D or N"},
        {"batch", "id,c1,r1,c2,n1,p\n", "", 1, "the header has no column n2"},
        {"batch", "C1,c1,r1,c2,n1,n2,p\n", "", 1, "the header names column 'c1' twice"},
        {"batch --delimiter x", "", "", 1, "--delimiter"},
        {"--module /nonexistent/tirsolek.so --version", "", "", 4, "cannot load the module /nonexistent/tirsolek.so"},
        // A comparison beyond what fits in memory is refused before any work.
        {"compare" + many_plans(300) + " --points 100000", "", "", 1,
         "300 plans of 100000 points are 30000000 values; a comparison takes at most 200000 (plans x --points)"},
        {"compare" + many_plans(501), "", "", 1, "501 plans: a comparison takes at most 500"},
    };
    for (HostileCase const& c : cases) {
        SCOPED_TRACE(c.args + " > " + (c.stdout_to.empty() ? "file" : c.stdout_to) + " < " + c.input.substr(0, 40));
        const std::string message = WINDOWS_TOOL && c.windows_message ? c.windows_message : c.message;
        if (message == SKIP) continue;
        const ToolRun r = run_tool(words(c.args), c.input, "", c.stdout_to);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        if (!message.empty()) {
            EXPECT_TRUE(contains(r.err, message)) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

// The largest comparisons compare takes, in every form with every column,
// each stay under 100 MB at their peak.
TEST_F(Cli, CompareStaysUnder100MBForAnyRequestItTakes) {
    if (WINDOWS_TOOL) GTEST_SKIP() << "the peak memory is the emulator's too under wine";
    if (TIRSOLEK_SANITIZED)
        GTEST_SKIP() << "a sanitizer's shadow memory and quarantine are in the peak too: the bound holds for the "
                        "plain build";
    const std::string svg = scratch_dir() + "/compared.svg";
    const std::vector<std::string> requests = {
        "compare" + many_plans(2) + " --points 100000 --asn --rectify 2000 --json --svg " + svg,
        "compare" + many_plans(2) + " --points 100000 --asn --rectify 2000 --svg " + svg,
        "compare" + many_plans(500) + " --points 400 --asn --lot 20000 --json --svg " + svg,
        "compare" + many_plans(500) + " --points 400 --asn --rectify 2000 --svg " + svg,
    };
    for (std::string const& request : requests) {
        const ToolRun r = run_tool(words(request), "", "", scratch_dir() + "/compared.out");
        EXPECT_EQ(r.exit_code, 0) << request.substr(0, 60) << ": " << r.err;
        ASSERT_GT(r.peak_rss_kb, 0);
        EXPECT_LT(r.peak_rss_kb, 100 * 1024) << request.substr(0, 60) << " ... " << request.substr(request.size() - 60);
    }
}

TEST_F(Cli, AFailedPlotLeavesNoFileBehind) {
    // A directory where the plot's name should go: the rename fails, the
    // directory and nothing beside it remain.
    const std::string dir = scratch_dir() + "/plots";
    make_dir(dir);
    make_dir(dir + "/taken.svg");
    const ToolRun r = run_tool({"oc", "--svg", dir + "/taken.svg"});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_TRUE(contains(r.err, "cannot write " + dir + "/taken.svg: ")) << r.err;
    std::vector<std::string> names;
    for (auto const& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"taken.svg"}) << "no temporary left over";
}

}  // namespace
