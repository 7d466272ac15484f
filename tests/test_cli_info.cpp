// End-to-end tests of what the tool says about itself: --version with the
// module's release, info with the identification and the catalogue, and the
// help of every command with its examples and exit codes.
#include "cli_harness.h"

namespace {

TEST_F(Cli, VersionNamesTheToolAndTheModulesRelease) {
    const ToolRun v = run_tool({"--version"});
    ASSERT_EQ(v.exit_code, 0) << v.err;
    const auto lines = lines_of(v.out);
    ASSERT_GE(lines.size(), 2u) << v.out;
    EXPECT_EQ(lines[0].rfind("probacc2 ", 0), 0u);
    EXPECT_NE(lines[0], "probacc2 unknown");
    // The module's line agrees with its identification as info shows it.
    const ToolRun info = run_tool({"info"});
    std::string release, date;
    for (auto const& line : lines_of(info.out)) {
        if (line.rfind("release  ", 0) == 0) release = line.substr(line.find_first_not_of(' ', 7));
        if (line.rfind("build date  ", 0) == 0) date = line.substr(line.find_first_not_of(' ', 10));
    }
    ASSERT_FALSE(release.empty()) << info.out;
    EXPECT_TRUE(contains(lines[1], "release " + release)) << lines[1];
    EXPECT_TRUE(contains(lines[1], "built " + date)) << lines[1];
    EXPECT_TRUE(contains(lines[1], WINDOWS_TOOL ? "platform WIN64" : "platform LNX64")) << lines[1];
}

TEST_F(Cli, InfoShowsTheIdentificationAndTheCatalogue) {
    const ToolRun r = run_tool({"info"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "PROBACC2 (6 to 7 arguments)")) << r.out;
    std::map<std::string, std::string> fields;
    for (auto const& line : lines_of(r.out)) {
        const auto gap = line.find("  ");
        if (gap == std::string::npos) continue;
        const auto value = line.find_first_not_of(' ', gap);
        fields[line.substr(0, gap)] = value == std::string::npos ? "" : line.substr(value);
    }
    EXPECT_EQ(fields["module"], "tirsolek");
    EXPECT_EQ(fields["release"].size(), 16u) << fields["release"];
    EXPECT_EQ(fields["build date"].size(), 11u) << fields["build date"];
    EXPECT_EQ(fields["built"].size(), 28u) << fields["built"];
    EXPECT_EQ(fields["release id"].size(), 18u) << fields["release id"];
    EXPECT_EQ(fields["tkvercn1"], "returned 0");
}

TEST_F(Cli, HelpForEveryCommandHasExamplesAndTheExitCodes) {
    const std::vector<std::vector<std::string>> asks = {
        {"--help"}, {"help", "oc"}, {"oc", "--help"}, {"batch", "--help"}, {"info", "--help"}, {"help", "evaluate"},
        {"0", "2", "1", "5", "5", "0.1", "--help"}, {"assess", "--help"}, {"help", "design"}};
    for (auto const& ask : asks) {
        SCOPED_TRACE(::testing::PrintToString(ask));
        const ToolRun r = run_tool(ask);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(contains(r.out, "Usage: probacc2"));
        EXPECT_TRUE(contains(r.out, "Examples:"));
        for (char const* code : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  "}) EXPECT_TRUE(contains(r.out, code));
    }
}

}  // namespace
