// End-to-end tests of probacc2 batch: input order kept on any number of
// threads, a row of output for every row of input with refused rows in
// their own lines, a file read as standard input is, CSV as people write it
// (headers by name, other delimiters, passed-through columns), one double
// for every spelling of a number, and flat memory on a very long line.
#include "cli_harness.h"

namespace {

TEST_F(Cli, BatchKeepsInputOrderAndReportsBadRowsInTheirOwnLines) {
    // Rows of every kind, repeated so that many threads share the work.
    struct Row {
        std::string text;
        std::string status;   // expected status column
        std::string message;  // part of the expected message
    };
    std::vector<Row> kinds;
    for (auto const& v : reference().values) {
        std::string text;
        for (auto const& a : v.args) text += (text.empty() ? "" : ",") + a;
        kinds.push_back({text, "0", ""});
    }
    kinds.push_back({"1,2,3,5,5,0.1", "120836", "argument 2 (r1) refused: the rejection number must be at least c1 + 2"});
    kinds.push_back({"0,2,1,5,5,12,11", "120836", "argument 7 (N) refused"});
    kinds.push_back({"0,2,1,5,5,,10", "120833", "argument 6 (D) refused: the value is missing"});
    kinds.push_back({"0,2,1,5,5,nan", "120833", "argument 6 (p) refused: the value is not finite"});
    kinds.push_back({"0,2,1,3e9,5,0.1", "120833", "the evaluation failed"});
    kinds.push_back({"0,2,x,5,5,0.1", "", "argument 3 (c2): 'x' is not a number"});
    kinds.push_back({"0,2,1,5,5", "", "expected 6 numbers"});

    std::string input = "c1,r1,c2,n1,n2,p\n";
    std::vector<std::pair<int, std::size_t>> expected;  // input line, kind
    int line = 1;
    for (int repeat = 0; repeat < 40; ++repeat)
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            if ((repeat + k) % 7 == 0) input += "\n", ++line;            // blank lines are skipped
            if ((repeat + k) % 11 == 0) input += "# note\n", ++line;     // and comments
            input += kinds[k].text + ((repeat + k) % 3 == 0 ? "\r\n" : "\n");
            expected.emplace_back(++line, k);
        }

    const ToolRun one = run_tool({"batch", "--threads", "1"}, input);
    // The first data row is a worked example and the first refused row an
    // invalid argument: exit code 2.
    EXPECT_EQ(one.exit_code, 2) << one.err;
    EXPECT_EQ(one.err, "");
    for (char const* threads : {"3", "8", "32"}) {
        const ToolRun many = run_tool({"batch", "--threads", threads}, input);
        EXPECT_EQ(many.exit_code, one.exit_code);
        EXPECT_EQ(many.out, one.out) << "threads " << threads;
    }

    const auto out = lines_of(one.out);
    ASSERT_EQ(out.size(), expected.size() + 1);
    EXPECT_EQ(out[0], "line,c1,r1,c2,n1,n2,p_or_D,N,result,status,message");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto f = csv_fields(out[i + 1]);
        ASSERT_EQ(f.size(), 11u) << out[i + 1];
        Row const& kind = kinds[expected[i].second];
        SCOPED_TRACE(kind.text);
        EXPECT_EQ(f[0], std::to_string(expected[i].first));
        EXPECT_EQ(f[9], kind.status);
        if (kind.status == "0") {
            std::vector<std::string> args = csv_fields(kind.text);
            for (std::size_t a = 0; a < args.size(); ++a) EXPECT_EQ(f[1 + a], args[a]);
            expect_close(to_double(f[8]), reference_value(args), 1e-12, "result");
            EXPECT_EQ(f[10], "");
        } else {
            EXPECT_EQ(f[8], "") << "a refused row has no result";
            EXPECT_TRUE(contains(f[10], kind.message)) << f[10];
        }
    }
}

TEST_F(Cli, BatchReadsAFileAsItReadsStandardInput) {
    const std::string path = scratch_dir() + "/plans.csv";
    const std::string input = "0,2,1,5,5,0.1\n1,4,4,50,100,10,1000\n";
    std::ofstream(path) << input;
    const ToolRun from_file = run_tool({"batch", path});
    const ToolRun from_stdin = run_tool({"batch", "-"}, input);
    EXPECT_EQ(from_file.exit_code, 0) << from_file.err;
    EXPECT_EQ(from_file.out, from_stdin.out);
    EXPECT_EQ(lines_of(from_file.out).size(), 3u) << "no header in the input, none skipped";

    const ToolRun missing = run_tool({"batch", scratch_dir() + "/no-such.csv"});
    EXPECT_EQ(missing.exit_code, 4);
    const ToolRun bad_threads = run_tool({"batch", "--threads", "0"}, input);
    EXPECT_EQ(bad_threads.exit_code, 1);
    EXPECT_TRUE(contains(bad_threads.err, "--threads"));
}

TEST_F(Cli, BatchGivesOneOutputRowForEveryInputRowOfEveryKind) {
    // Every kind of row, good and bad, with blank lines and comments (not
    // rows) between them; the first line starts with a byte-order mark.
    const std::string long_row = "1,4,4,50,100," + std::string(70000, '7');
    const std::vector<std::string> rows = {
        "\xEF\xBB\xBF" "0,2,1,5,5,0.1",                // the mark before a first row that is no header
        "1,4,4,50,100,10,1000",      // lot-size
        "1,2,3,5,5,0.1",             // invalid argument
        "0,2,1,5,5,,10",             // missing value
        "0,2,1,5,5,nan",             // not finite
        "0,2,1,3e9,5,0.1",           // beyond the model
        "0,2,x,5,5,0.1",             // not a number
        "0,2,1,5,5",                 // too few
        "0,2,1,5,5,0.1,10,11",       // too many
        "0,2,1,5,5,0.1,",            // a trailing delimiter
        "0,2,\"1\"x,5,5,0.1",          // text after a closing quote: kept as written
        long_row,                    // over the row limit
        "=HYPERLINK(\"x\"),2,1,5,5,0.1",  // a formula
        "\"0\",\"2\",\"1\",\"5\",\"5\",\"0.1\"",  // quoted numbers
        " 0 , 2 , 1 , 5 , 5 , 0.1 \r",            // blanks and a carriage return
        "-1,2,1,5,5,-1e-400",        // negative, and an underflow
        "",                          // an empty last field of a file without a final line break
    };
    std::string input;
    int count_in = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k % 3 == 1) input += "\n  \n# a comment\n";
        input += rows[k];
        if (!rows[k].empty()) ++count_in;
        if (k + 1 < rows.size()) input += "\n";
    }
    // Repeated, so that the rows fill many blocks on many threads.
    std::string repeated;
    for (int i = 0; i < 300; ++i) repeated += (i == 0 ? input : input.substr(3)) + "\n";
    const int expected_rows = 300 * count_in;

    const ToolRun one = run_tool({"batch"}, repeated);
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(one.exit_code, 2) << "the first failing row is an invalid argument";
    const auto out = lines_of(one.out);
    ASSERT_EQ(static_cast<int>(out.size()), expected_rows + 1) << "one line per row, and the header";
    long long previous_line = 0;
    for (std::size_t i = 1; i < out.size(); ++i) {
        const auto f = csv_fields(out[i]);
        ASSERT_EQ(f.size(), 11u) << out[i].substr(0, 200);
        const long long line = std::stoll(f[0]);
        EXPECT_GT(line, previous_line);
        previous_line = line;
        EXPECT_TRUE(f[8].empty() != f[10].empty()) << "a result or a message: " << out[i].substr(0, 200);
    }
    // The first row was read as a row, not as a header nor as "'1' is not a number".
    EXPECT_EQ(csv_fields(out[1])[1], "0");
    expect_close(to_double(csv_fields(out[1])[8]), reference_value(words("0 2 1 5 5 0.1")), 1e-12, "first row");
    // Each kind's line says what it is.
    const std::vector<std::pair<std::size_t, std::string>> messages = {
        {8, "found 8"},
        {9, "the row ends with a delimiter, which makes its last field (argument 7, N) empty"},
        {10, "argument 3 (c2): '\"1\"x' is not a number"},
        {11, "the row is 70013 bytes long, over the limit of 65536; it was not read"},
        {12, "argument 1 (c1): '=HYPERLINK(\"x\")' is not a number"},
        {15, "argument 1 (c1) refused: the value must not be negative"},
    };
    for (auto const& [k, message] : messages)
        EXPECT_TRUE(contains(csv_fields(out[1 + k]).back(), message)) << out[1 + k].substr(0, 300);
    EXPECT_EQ(csv_fields(out[13])[1], "'=HYPERLINK(\"x\")") << "a formula is never echoed as it came";
    EXPECT_LT(out[12].size(), 400u) << "the long row is not echoed";
    for (std::size_t k : {13, 14}) {
        expect_close(to_double(csv_fields(out[1 + k])[8]), reference_value(words("0 2 1 5 5 0.1")), 1e-12, "quoted, blanks");
    }

    for (char const* threads : {"2", "8", "33"}) {
        const ToolRun many = run_tool({"batch", "--threads", threads}, repeated);
        EXPECT_EQ(many.exit_code, one.exit_code);
        EXPECT_TRUE(many.out == one.out) << "threads " << threads;
    }
}

TEST_F(Cli, BatchReadsCsvAsPeopleWriteIt) {
    // Each case: options, input, the expected output header, and per row
    // the expected echo (the fields between line and result) and either the
    // reference plan of its result or a fragment of its message.
    struct Expected {
        std::vector<std::string> echo;
        std::string plan;     // reference arguments, "" when refused
        std::string message;  // fragment, when refused
    };
    struct Case {
        std::string name;
        std::vector<std::string> options;
        std::string input;
        std::string header;
        char delimiter;
        std::vector<Expected> rows;
    };
    const std::vector<Case> cases = {
        {"a header by name, in another order, with columns passed through",
         {},
         "\xEF\xBB\xBF" " ID , Product,n2,N1,c1,R1,C2,p\n7,\"bolts, M6\",100,50,1,4,4,0.02\nx,@SUM(A1),5,5,1,2,3,0.1\n",
         "line,ID,Product,n2,N1,c1,R1,C2,p,result,status,message",
         ',',
         {{{"7", "\"bolts, M6\"", "100", "50", "1", "4", "4", "0.02"}, "1 4 4 50 100 0.02", ""},
          {{"x", "'@SUM(A1)", "5", "5", "1", "2", "3", "0.1"}, "", "argument 2 (r1) refused"}}},
        {"a lot-size header by name",
         {},
         "N,D,c1,r1,c2,n1,n2,lot\n10,3,0,2,1,5,5,A\n10,3,0,2,1,5\n",
         "line,N,D,c1,r1,c2,n1,n2,lot,result,status,message",
         ',',
         {{{"10", "3", "0", "2", "1", "5", "5", "A"}, "0 2 1 5 5 3 10", ""},
          {{"", "", "", "", "", "", "", ""}, "", "expected 8 fields as in the header, found 6"}}},
        {"semicolons, as a European spreadsheet writes them",
         {"--delimiter", ";"},
         "c1;r1;c2;n1;n2;p\n0;2;1;5;5;0.1\n1;4;4;50;100;0,02\n0;2;1;5;5;0.1;\n",
         "line;c1;r1;c2;n1;n2;p_or_D;N;result;status;message",
         ';',
         {{{"0", "2", "1", "5", "5", "0.1", ""}, "0 2 1 5 5 0.1", ""},
          {{"1", "4", "4", "50", "100", "0,02", ""}, "", "argument 6 (p): '0,02' is not a number"},
          {{"0", "2", "1", "5", "5", "0.1", ""}, "", "the row ends with a delimiter"}}},
        {"tabs",
         {"--delimiter", "tab"},
         "1\t4\t4\t50\t100\t10\t1000\n",
         "line\tc1\tr1\tc2\tn1\tn2\tp_or_D\tN\tresult\tstatus\tmessage",
         '\t',
         {{{"1", "4", "4", "50", "100", "10", "1000"}, "1 4 4 50 100 10 1000", ""}}},
        {"with --header, a header of other names is skipped",
         {"--header"},
         "plan,accept,reject,first,second,quality\n0,2,1,5,5,0.1\n",
         "line,c1,r1,c2,n1,n2,p_or_D,N,result,status,message",
         ',',
         {{{"0", "2", "1", "5", "5", "0.1", ""}, "0 2 1 5 5 0.1", ""}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"batch"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun r = run_tool(args, c.input);
        EXPECT_EQ(r.err, "");
        const auto out = lines_of(r.out);
        ASSERT_EQ(out.size(), c.rows.size() + 1) << r.out;
        EXPECT_EQ(out[0], c.header);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            Expected const& e = c.rows[i];
            // A quoted field keeps its quotes in the raw line; compare on the line's fields.
            const auto f = csv_fields(out[i + 1], c.delimiter);
            ASSERT_EQ(f.size(), e.echo.size() + 4) << out[i + 1];
            for (std::size_t k = 0; k < e.echo.size(); ++k) {
                std::string want = e.echo[k];
                if (want.size() > 1 && want.front() == '"') want = want.substr(1, want.size() - 2);
                EXPECT_EQ(f[1 + k], want) << out[i + 1];
            }
            if (!e.plan.empty()) {
                expect_close(to_double(f[e.echo.size() + 1]), reference_value(words(e.plan)), 1e-12, out[i + 1]);
            } else {
                EXPECT_TRUE(contains(f.back(), e.message)) << out[i + 1];
            }
        }
    }
}

TEST_F(Cli, BatchReadsAPlainDecimalAsTheSameDoubleAsAnyOtherSpelling) {
    // The common row is read in one pass; the same numbers in scientific
    // form (read by the general path) must give the same doubles, so the
    // same results to the last digit.
    struct Pair {
        char const* plain;
        char const* other;
    };
    static const Pair pairs[] = {
        {"1,4,4,50,100,0.02", "1e0,4e0,\"4\",5e1,1e2,2e-2"},
        {"0,2,1,5,5,0.1", "0e0, 2 ,1,5,5,1e-1"},
        {"0,2,1,5,5,0.3", "0,2,1,5,5,3e-1"},
        {"2,6,6,80,160,0.0472", "2,6,6,80,160,4.72e-2"},
        {"2,6,6,80,160,0.123456789012345", "2,6,6,80,160,1.23456789012345e-1"},
        {"2,6,6,80,160,.05", "2,6,6,80,160,5e-2"},
        {"2,6,6,80,160,000000000000.05", "2,6,6,80,160,5.0e-2"},
        {"1,4,4,50,100,10.,1000", "1,4,4,50,100,1e1,1e3"},
        {"1.9,4.5,4,50,100,0.02", "1.9e0,4.5e0,4,50,100,2e-2"},
    };
    std::string input;
    for (Pair const& p : pairs) input += std::string(p.plain) + "\n" + p.other + "\n";
    const ToolRun r = run_tool({"batch"}, input);
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    const auto out = lines_of(r.out);
    ASSERT_EQ(out.size(), 2 * std::size(pairs) + 1);
    for (std::size_t k = 0; k < std::size(pairs); ++k) {
        const auto a = csv_fields(out[1 + 2 * k]), b = csv_fields(out[2 + 2 * k]);
        EXPECT_FALSE(a[8].empty()) << out[1 + 2 * k];
        EXPECT_EQ(a[8], b[8]) << pairs[k].plain << " against " << pairs[k].other;
    }
}

TEST_F(Cli, BatchMemoryStaysFlatOnALongLine) {
    // One line of 96 MiB between two good rows: refused as one row, and the
    // tool's peak memory no more than a few MiB above that for a short input.
    const std::string path = scratch_dir() + "/long-line.csv";
    {
        std::ofstream f(path, std::ios::binary);
        f << "0,2,1,5,5,0.1\n";
        const std::string piece(1 << 20, '1');
        for (int i = 0; i < 96; ++i) f << piece;
        f << "\n0,2,1,5,5,0.1\n";
    }
    const ToolRun small = run_tool({"batch"}, "0,2,1,5,5,0.1\n0,2,1,5,5,0.1\n");
    const ToolRun big = run_tool_with({"batch"}, {"", "", "", path});
    std::filesystem::remove(path);
    EXPECT_EQ(big.exit_code, 1);
    const auto out = lines_of(big.out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_TRUE(contains(out[2], "the row is 100663296 bytes long")) << out[2].substr(0, 200);
    EXPECT_EQ(out[3].substr(0, 2), "3,");
    ASSERT_GT(small.peak_rss_kb, 0);
    EXPECT_LT(big.peak_rss_kb - small.peak_rss_kb, 16 * 1024) << "peak " << big.peak_rss_kb << " KiB against "
                                                              << small.peak_rss_kb << " KiB";
}

}  // namespace

TEST_F(Cli, BatchSkipsALongBlankLineOrCommentAsAShortOne) {
    // A blank line or a comment is skipped whatever its length: one just over
    // the row limit (read within a block), one longer than a block (skipped as
    // it comes in), before the header, at the end of the input without its
    // line break. A long line that only starts blank is still a row, refused.
    const std::string row = "0,2,1,5,5,0.1";
    const std::string over(70'000, ' '), past_block(300'000, ' ');
    struct Case {
        char const* what;
        std::string input;
        std::vector<std::string> lines;  // the output rows' line numbers
        int exit_code = 0;
    };
    const std::vector<Case> cases = {
        {"a comment over the limit", row + "\n#" + std::string(70'000, 'x') + "\n" + row + "\n", {"1", "3"}},
        {"a comment past a block", row + "\n" + row + "\n# " + std::string(300'000, 'x') + "\n" + row + "\n",
         {"1", "2", "4"}},
        {"a comment after blanks, past a block", row + "\n" + over + "#" + past_block + "\n" + row + "\n", {"1", "3"}},
        {"a blank line over the limit", row + "\n" + over + "\n" + row + "\n", {"1", "3"}},
        {"a blank line past a block, CRLF", row + "\r\n" + past_block + "\t\r\n" + row + "\r\n", {"1", "3"}},
        {"a comment past a block before the header",
         "#" + past_block + "\nc1,r1,c2,n1,n2,p\n" + row + "\n", {"3"}},
        {"a blank line past a block at the end, unended", row + "\n" + past_block, {"1"}},
        {"a long line that is not blank", row + "\n" + past_block + "x\n" + row + "\n", {"1", "2", "3"}, 1},
    };
    for (Case const& c : cases) {
        const ToolRun run = run_tool({"batch"}, c.input);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.err;
        const auto out = lines_of(run.out);
        ASSERT_EQ(out.size(), c.lines.size() + 1) << c.what;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const auto f = csv_fields(out[1 + i]);
            EXPECT_EQ(f.front(), c.lines[i]) << c.what << ", row " << i;
            if (c.exit_code == 0) {
                EXPECT_EQ(f.back(), "") << c.what << ": " << out[1 + i].substr(0, 200);
            }
        }
    }
    EXPECT_TRUE(contains(lines_of(run_tool({"batch"}, cases.back().input).out)[2], "bytes long, over the limit"));
}
