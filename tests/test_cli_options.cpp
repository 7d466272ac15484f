// The shared options and the plan's numbers through every command that takes
// them: the same values accepted, the same refused with the same message and
// exit code; and the option table against each command's --help and the
// manual page.
#include "cli_harness.h"

#include <set>

#include "cli/commands/commands.h"
#include "cli/options/options.h"

namespace {

class CliOptions : public ::testing::Test {
protected:
    void SetUp() override {
        if (TOOL.empty()) GTEST_SKIP() << "no probacc2 in this build";
    }
};

// A command line of each command that succeeds (exit 0 or 5), to which an
// option is appended: a later value of an option replaces an earlier one.
std::vector<std::string> base_of(std::string const& command) {
    if (command == "evaluate") return words("1 4 4 50 100 0.02");
    if (command == "oc") return words("oc 1 4 4 50 100 --points 3");
    if (command == "assess") return words("assess 1 4 4 50 100 --aql 0.01 --ltpd 0.08");
    if (command == "design") return words("design --aql 0.01 --ltpd 0.08 --max-c 3");
    if (command == "compare") return words("compare 1,4,4,50,100 --points 3");
    if (command == "report") return {"report", "1", "4", "4", "50", "100", "--aql", "0.01", "--ltpd", "0.08", "--points", "3", "--html", scratch_dir() + "/options.html"};
    if (command == "batch") return words("batch");
    if (command == "scheme") return words("scheme --lot-size 1200 --aql 1.0 --points 3");
    return {};
}

// Whether the command takes the option as the table's shared entry defines
// it (table and scheme have an --aql of their own).
bool takes(std::string const& command, std::string_view option) {
    for (cli::CommandOption const& c : cli::command_options(command))
        if (c.name == option) return cli::find_option(option, command)->scope.empty();
    return false;
}

ToolRun run_with(std::string const& command, std::vector<std::string> extra) {
    std::vector<std::string> args = base_of(command);
    args.insert(args.end(), extra.begin(), extra.end());
    return run_tool(args, command == "batch" ? "1,4,4,50,100,0.02\n" : "");
}

// Each shared option's good and bad values, through every command whose
// table entry lists it: every good value passes, every bad one is refused
// with exit 1 and one message, the same on every command.
TEST_F(CliOptions, EverySharedOptionReadsAlikeOnEveryCommand) {
    struct Case {
        char const* option;
        std::vector<char const*> good, bad;
        char const* message;  // the refusal, up to the value
    };
    const Case cases[] = {
        {"--lot", {"1000", "150"}, {"1e30", "1000.5", "1", ".", "nan", "-5", "x", "2147483648"},
         "probacc2: --lot takes a whole number from 2 to 2147483647 (here "},
        {"--rectify", {"1000", "150"}, {"1e30", "1000.5", "1", ".", "inf", "x"},
         "probacc2: --rectify takes a whole number from 2 to 2147483647 (here "},
        {"--digits", {"1", "17"}, {"0", "18", "1.5", "6e0", ""}, "probacc2: --digits takes a whole number from 1 to 17 (here "},
        {"--points", {"2", "7"}, {"1", "100001", "2.5", "1e3"}, "probacc2: --points takes a whole number from 2 to 100000 (here "},
        {"--max", {"0.1", "1", "1e-300"}, {"0", "1.5", "-0.1", "1e-400", "nan", "."},
         "probacc2: --max takes a p above 0 and at most 1 (a u above 0 with --nonconformities), or with --lot a whole D from 1 to N (here "},
        // A risk point's quality is a fraction, or a percent with its sign.
        {"--aql", {"0.01", "0.02", "1%", "2 %"}, {"0", "1", "-0.1", "nan", "x", "0x0.1", "1", "100%", "1e0%"},
         "probacc2: --aql takes a fraction defective between 0 and 1 (0.01), or a percent with its sign (1%) (here "},
        {"--ltpd", {"0.08", "0.5", "8%"}, {"0", "1", "2", ".", "0%"},
         "probacc2: --ltpd takes a fraction defective between 0 and 1 (0.01), or a percent with its sign (1%) (here "},
        {"--alpha", {"0.05", "0.2"}, {"0", "1", "x"}, "probacc2: --alpha takes a number between 0 and 1 (here "},
        {"--beta", {"0.1", "0.2"}, {"0", "1", "x"}, "probacc2: --beta takes a number between 0 and 1 (here "},
        {"--threads", {"1", "4"}, {"0", "1025", "2.0"}, "probacc2: --threads takes a whole number from 1 to 1024 (here "},
    };
    for (Case const& c : cases) {
        int commands = 0;
        for (std::string_view command : cli::commands_with_options()) {
            const std::string name(command);
            if (!takes(name, c.option) || base_of(name).empty()) continue;
            ++commands;
            for (char const* value : c.good) {
                SCOPED_TRACE(name + " " + c.option + " " + value);
                const ToolRun r = run_with(name, {c.option, value});
                EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 5) << r.exit_code << ": " << r.err;
            }
            for (char const* value : c.bad) {
                SCOPED_TRACE(name + " " + c.option + " '" + value + "'");
                const ToolRun r = run_with(name, {c.option, value});
                EXPECT_EQ(r.exit_code, 1) << r.err;
                EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
                EXPECT_EQ(r.out, "");
            }
        }
        EXPECT_GE(commands, 1) << c.option;
    }
}

// The plan's numbers are read as PROBACC2 reads them on every command that
// takes a plan: whole parts; "." and non-finite values exit 3, negative or
// inconsistent ones exit 2, with the module's reason; a lot smaller than the
// samples exit 2.
TEST_F(CliOptions, ThePlansNumbersAndTheLotFollowOneRule) {
    struct Plan {
        char const* command;
        char const* prefix;  // the command and what comes before the plan
        char const* suffix;
        bool commas;         // the plan as one word c1,r1,c2,n1,n2
    };
    const std::string html = scratch_dir() + "/numbers.html";
    const Plan commands[] = {
        {"oc", "oc", "", false},
        {"assess", "assess", "--aql 0.01 --ltpd 0.08", false},
        {"report", "report", "--html", false},
        {"report", "report", "--html", true},
        {"compare", "compare", "", true},
    };
    struct Case {
        char const* n2;
        char const* lot;  // "" for none
        int exit_code;
        char const* message;
    };
    const Case cases[] = {
        {"100", "", 0, ""},
        {"100.9", "", 0, ""},
        {".", "", 3, "argument 5 (n2) refused: the value is missing"},
        {"nan", "", 3, "argument 5 (n2) refused"},
        {"inf", "", 3, "argument 5 (n2) refused"},
        {"-1", "", 2, "argument 5 (n2) refused"},
        {"x", "", 1, "'x' is not a number"},
        {"100", "--lot 100", 2, "--lot N refused: the lot size must be at least n1 + n2 (here n1 + n2 = 150, N = 100)"},
        {"100", "--rectify 149", 2, "--rectify N refused: the lot size must be at least n1 + n2 (here n1 + n2 = 150, N = 149)"},
        {"100", "--rectify 150", 0, ""},
    };
    for (Plan const& p : commands) {
        for (Case const& c : cases) {
            std::vector<std::string> args = words(p.prefix);
            const std::vector<std::string> numbers = {"1", "4", "4", "50", c.n2};
            if (p.commas) args.push_back("1,4,4,50," + std::string(c.n2));
            else args.insert(args.end(), numbers.begin(), numbers.end());
            for (std::string const& w : words(p.suffix)) args.push_back(w);
            if (std::string(p.suffix) == "--html") args.push_back(html);
            for (std::string const& w : words(c.lot)) args.push_back(w);
            if (takes(p.command, "--points")) args.insert(args.end(), {"--points", "3"});
            SCOPED_TRACE(::testing::PrintToString(args));
            const ToolRun r = run_tool(args);
            if (c.exit_code == 0) {
                EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 5) << r.err;
            } else {
                EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
                EXPECT_TRUE(contains(r.err, c.message)) << r.err;
            }
        }
    }
    // A single plan of compare by the same rules.
    expect_refusals({
        {"compare 5000000000,1", 2, "n refused: the sample size must be a whole number from 1 to 2147483647"},
        {"compare 80,.", 3, "c refused: the value is missing"},
        {"compare 80,-1", 2, "c refused"},
        {"compare 80,2 --lot 50", 2, "--lot N refused: the lot size must be at least n (here n = 80, N = 50)"},
        {"compare 80,2 --rectify 79", 2, "--rectify N refused"},
    });
}

// Every option of every command is in its --help with its value word, and in
// the manual page; help takes one command.
TEST_F(CliOptions, HelpAndTheManualPageShowEveryOptionOfTheTable) {
    const std::string man = read_file(std::string(TIRSOLEK_SOURCE_DIR) + "/docs/probacc2.1");
    ASSERT_FALSE(man.empty());
    auto roff = [](std::string_view text) {
        std::string out;
        for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    for (std::string_view command : cli::commands_with_options()) {
        const std::string name(command);
        const ToolRun r = run_tool({name, "--help"});
        ASSERT_EQ(r.exit_code, 0) << name;
        EXPECT_EQ(r.out, cli::help_text(name));
        for (cli::CommandOption const& c : cli::command_options(name)) {
            cli::OptionEntry const* entry = cli::find_option(c.name, name);
            ASSERT_NE(entry, nullptr) << c.name;
            const std::string shown = "  " + std::string(c.name) + (entry->value.empty() ? "" : " " + std::string(entry->value));
            EXPECT_TRUE(contains(r.out, shown + " ") || contains(r.out, shown + "\n")) << name << ": " << shown;
            const std::string in_man = entry->value.empty() ? roff(c.name) : roff(c.name) + " \" " + roff(entry->value) + "\"";
            EXPECT_TRUE(contains(man, in_man)) << name << ": no " << in_man << " in docs/probacc2.1";
        }
    }
    expect_refusals({
        {"help oc extra", 1, "help takes one command at most"},
        {"help nosuch", 1, "no help on 'nosuch'"},
    });
}

}  // namespace

namespace {

// The command table is the one list of commands: each has its help, its
// usage lines open the overview, the tool runs it by its name, and every
// command with options in the option table is in it.
TEST(CommandTable, EveryCommandHasItsHelpUsageAndEntry) {
    const std::string overview = cli::help_text("");
    std::set<std::string_view> names;
    for (cli::Command const& c : cli::commands()) {
        names.insert(c.name);
        EXPECT_EQ(cli::find_command(c.name), &c);
        EXPECT_NE(c.run, nullptr) << c.name;
        EXPECT_EQ(cli::help_text(std::string(c.name)).rfind("Usage: probacc2 ", 0), 0u) << c.name;
        const std::string first_line(c.synopsis.substr(0, c.synopsis.find('\n')));
        EXPECT_TRUE(contains(overview, "probacc2 " + std::string(c.loads_module ? "[--module PATH] " : "") + first_line + "\n"))
            << c.name;
    }
    EXPECT_EQ(cli::find_command("eval"), cli::find_command("evaluate"));
    EXPECT_EQ(cli::find_command("help"), nullptr);
    for (std::string_view command : cli::commands_with_options()) EXPECT_EQ(names.count(command), 1u) << command;
}

}  // namespace
