// The harness of the probacc2 tool's end-to-end tests, one header a concern
// (tests/cli_harness/): running the built tool as a user runs it, readers of
// its text, JSON, XML, SVG and CSV output, the reference values of
// tests/data/cli_reference.txt and a real browser for its pages; here the
// fixture every end-to-end test shares and the check of refused command
// lines. Each end-to-end test program includes it once.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli_harness/browser.h"
#include "cli_harness/csv_fields.h"
#include "cli_harness/json_reader.h"
#include "cli_harness/output_text.h"
#include "cli_harness/reference.h"
#include "cli_harness/svg_reader.h"
#include "cli_harness/tool_run.h"
#include "cli_harness/xml_check.h"

// Each program uses a part of the harness; the rest is not a fault.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

namespace {

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        if (TOOL.empty()) GTEST_SKIP() << "the probacc2 tool is not built in this configuration";
        ASSERT_FALSE(reference().values.empty()) << "tests/data/cli_reference.txt";
    }
};

// Command lines the tool refuses: each with its exit code and a fragment of
// its message, and nothing on standard output.
struct RefusedLine {
    char const* args;
    int exit_code;
    char const* message;
};
void expect_refusals(std::vector<RefusedLine> const& cases) {
    for (RefusedLine const& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun bad = run_tool(words(c.args));
        EXPECT_EQ(bad.exit_code, c.exit_code);
        EXPECT_TRUE(contains(bad.err, c.message)) << bad.err;
        EXPECT_EQ(bad.out, "");
    }
}

}  // namespace

#pragma GCC diagnostic pop
