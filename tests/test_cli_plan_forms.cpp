// End-to-end tests of what every plan command reads alike, through the
// answers layer: a plan as five numbers or one word, read as the module reads
// it; a lot size given twice; an AQL in its unit or the other with its sign;
// the grid of a text table written with the answer's digits.
#include "cli_harness.h"

namespace {

Json json_of_run(ToolRun const& r) {
    Json doc;
    std::string error;
    EXPECT_TRUE(JsonReader(r.out).read(doc, &error)) << error << r.out;
    return doc;
}

// oc, assess and report take the plan as five numbers or as one word
// c1,r1,c2,n1,n2 (report took the word where oc and assess refused it), and
// each record carries the plan the module used: whole parts.
TEST_F(Cli, EveryPlanCommandTakesBothPlanFormsAndRecordsTheWholeParts) {
    const std::string page = scratch_dir() + "/forms.html";
    struct Case {
        std::vector<std::string> numbers, word, fractional;
    };
    const std::vector<std::string> risk = {"--aql", "0.01", "--ltpd", "0.08", "--json"};
    auto with = [](std::vector<std::string> a, std::vector<std::string> const& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {{"oc", "1", "4", "4", "50", "100", "--json", "--points", "3"},
         {"oc", "1,4,4,50,100", "--json", "--points", "3"},
         {"oc", "1.5,4.9,4,50,100.2", "--json", "--points", "3"}},
        {with({"assess", "1", "4", "4", "50", "100"}, risk), with({"assess", "1,4,4,50,100"}, risk),
         with({"assess", "1.9", "4", "4.5", "50", "100"}, risk)},
        {{"report", "1", "4", "4", "50", "100", "--html", page, "--json"},
         {"report", "1,4,4,50,100", "--html", page, "--json"},
         {"report", "1.5", "4", "4", "50.7", "100", "--html", page, "--json"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.numbers[0]);
        const ToolRun numbers = run_tool(c.numbers), word = run_tool(c.word), fractional = run_tool(c.fractional);
        ASSERT_EQ(numbers.exit_code, 0) << numbers.err;
        ASSERT_EQ(word.exit_code, 0) << word.err;
        ASSERT_EQ(fractional.exit_code, 0) << fractional.err;
        const Json a = json_of_run(numbers), b = json_of_run(word), f = json_of_run(fractional);
        for (char const* name : {"c1", "r1", "c2", "n1", "n2"}) {
            EXPECT_EQ(a.get("plan")->get(name)->number, b.get("plan")->get(name)->number) << name;
            EXPECT_EQ(a.get("plan")->get(name)->number, f.get("plan")->get(name)->number) << name;
        }
        if (c.numbers[0] != "report") {
            // The same record to the bit (report's names its command line).
            EXPECT_EQ(numbers.out, word.out);
            EXPECT_EQ(numbers.out, fractional.out);
        }
    }
    expect_refusals({
        {"oc 1,4,4 --points 3", 1, "plan '1,4,4': a plan is c1,r1,c2,n1,n2 (double) or n,c (single), got 3 numbers"},
        {"assess 80,2 --aql 0.01 --ltpd 0.08", 1, "assess takes a double plan c1,r1,c2,n1,n2"},
        {"oc 1,4,4,50,100 7", 1, "a plan is C1 R1 C2 N1 N2 (5 numbers) or c1,r1,c2,n1,n2 (one word), got 2 words"},
        {"oc 1,4,4,50,. --points 3", 3, "argument 5 (n2) refused: the value is missing"},
    });
}

// A lot size given twice, by --standard and by --lot or --rectify, must be
// the same: the record names one lot (report wrote a record naming 1200 and
// 5000).
TEST_F(Cli, ALotSizeGivenTwiceMustAgree) {
    const std::string page = scratch_dir() + "/lot.html";
    expect_refusals({
        {"report --standard 1200:II:1.0 --lot 5000 --html lot.html", 1,
         "--lot 5000 and --standard 1200:II:1.0 name two lot sizes (5000 and 1200)"},
        {"oc --standard 1200:II:1.0 --rectify 1000", 1,
         "--rectify 1000 and --standard 1200:II:1.0 name two lot sizes (1000 and 1200)"},
        {"assess --standard 1200:II:1.0 --lot 2000 --aql 0.01 --ltpd 0.08", 1, "name two lot sizes (2000 and 1200)"},
    });
    const ToolRun r = run_tool({"report", "--standard", "1200:II:1.0", "--lot", "1200", "--html", page, "--json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Json doc = json_of_run(r);
    EXPECT_EQ(doc.get("N")->number, 1200);
    EXPECT_EQ(doc.get("standard")->get("lot_size")->number, 1200);
}

// An AQL has one unit per option: a risk point's is a fraction, which also
// takes a percent with its sign; the tables' column is a percent, with or
// without its sign. One number rule (no hexadecimal), and a level is a word.
TEST_F(Cli, EachAqlOptionReadsItsUnitAndTheOtherFormWithItsSign) {
    const ToolRun fraction = run_tool(words("assess 1 4 4 50 100 --aql 0.01 --ltpd 0.08 --json"));
    const ToolRun percent = run_tool(words("assess 1 4 4 50 100 --aql 1% --ltpd 8% --json"));
    ASSERT_EQ(fraction.exit_code, 0) << fraction.err;
    EXPECT_EQ(percent.out, fraction.out);
    const ToolRun column = run_tool(words("table --lot-size 1000 --aql 1.0"));
    const ToolRun signed_column = run_tool(words("table --lot-size 1000 --aql 1.0%"));
    ASSERT_EQ(column.exit_code, 0) << column.err;
    EXPECT_EQ(signed_column.out, column.out);
    expect_refusals({
        {"table --lot-size 1000 --aql 0x1", 1, "the AQL must be one of the table's columns, in percent"},
        {"table --lot-size 1000 --aql 1.0 --level 1", 1, "the inspection level must be one of S-1, S-2, S-3, S-4, I, II, III (got '1')"},
        {"oc --standard 1000:2:1.0", 1, "the inspection level must be one of"},
        {"assess 1 4 4 50 100 --aql 0x0.1 --ltpd 0.08", 1, "--aql takes a fraction defective between 0 and 1"},
    });
}

// The grid column of oc's and compare's text tables is written with the
// answer's digits
// (it was the grid's shortest round trip: 0.03333333333333333); CSV keeps
// the grid's own value.
TEST_F(Cli, TheGridOfATextTableHasTheAnswersDigits) {
    const ToolRun text = run_tool(words("oc --points 4 --max 0.1"));
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_TRUE(contains(text.out, "\n0.0333333 ")) << text.out;
    EXPECT_FALSE(contains(text.out, "0.03333333333333333")) << text.out;
    const ToolRun csv = run_tool(words("oc --points 4 --max 0.1 --csv"));
    EXPECT_TRUE(contains(csv.out, "\n0.03333333333333333,")) << csv.out;
    const ToolRun compare = run_tool(words("compare 1,4,4,50,100 20,0 --points 4 --max 0.1"));
    ASSERT_EQ(compare.exit_code, 0) << compare.err;
    EXPECT_TRUE(contains(compare.out, "\n0.0333333 ")) << compare.out;
    EXPECT_FALSE(contains(compare.out, "0.03333333333333333")) << compare.out;
}

}  // namespace
