// End-to-end tests of the batch's CSV: records across line breaks (a
// spreadsheet's multi-line cell), pass-through columns kept byte for byte,
// the header decided by names (and by --header / --no-header), and file
// names outside the ANSI code page (which the Windows build must open; run
// under wine as test_cli_csv_wine).
#include "cli_harness.h"

namespace {

// The records of CSV text as RFC 4180 reads them: a quoted field may hold
// the delimiter, doubled quotes and line breaks. The output's own reader,
// independent of the tool's.
std::vector<std::vector<std::string>> csv_records(std::string const& text, char delimiter = ',') {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == delimiter) {
            record.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\n') {
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any) {
        record.push_back(field);
        records.push_back(record);
    }
    return records;
}

bool skip_without_tool() { return TOOL.empty(); }

// The line, the echoed fields, result, status and message of each output
// record (the header's included), from a run that must have written a
// valid CSV.
std::vector<std::vector<std::string>> batch_records(ToolRun const& r, char delimiter = ',') {
    for (char c : r.out) {
        const unsigned char u = static_cast<unsigned char>(c);
        EXPECT_FALSE((u < 0x20 && c != '\n' && c != '\t' && c != '\r') || u == 0x7F)
            << "a raw control byte " << static_cast<int>(u) << " in the output";
    }
    return csv_records(r.out, delimiter);
}

// A quoted field holding line breaks is one field of one record: a row,
// whose line is that of its first line, and the next row's line counts the
// breaks in it. In an argument column such a field is one refused row.
TEST(BatchCsv, QuotedFieldsRunAcrossLineBreaks) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    const std::string input =
        "id,c1,r1,c2,n1,n2,p,note\r\n"
        "a,1,4,4,50,100,0.02,\"first line\r\nsecond line\nthird, with a comma\"\r\n"
        "b,1,4,4,50,100,0.03,\"\"\r\n"
        "c,1,4,4,50,100,\"0.0\n2\",\"# not a comment\"\n"
        "d,0,2,1,5,5,0.1,\"a \"\"quote\"\"\n\"\n";
    const ToolRun r = run_tool({"batch"}, input);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 1) << "the row with a line break in p";
    const auto out = batch_records(r);
    ASSERT_EQ(out.size(), 5u) << r.out;
    EXPECT_EQ(out[0], (std::vector<std::string>{"line", "id", "c1", "r1", "c2", "n1", "n2", "p", "note", "result",
                                                "status", "message"}));
    for (auto const& row : out) ASSERT_EQ(row.size(), 12u) << r.out;
    EXPECT_EQ(out[1][0], "2");
    EXPECT_EQ(out[1][8], "first line\r\nsecond line\nthird, with a comma") << "the cell's bytes, line breaks and all";
    expect_close(to_double(out[1][9]), reference_value(words("1 4 4 50 100 0.02")), 1e-12, "multi-line row");
    EXPECT_EQ(out[2][0], "5") << "after a record of three lines";
    EXPECT_EQ(out[2][8], "");
    EXPECT_EQ(out[3][0], "6");
    EXPECT_EQ(out[3][9], "");
    EXPECT_TRUE(contains(out[3][11], "argument 6 (p): '0.0\\x0A2' is not a number")) << out[3][11];
    EXPECT_EQ(out[3][8], "# not a comment");
    EXPECT_EQ(out[4][0], "8");
    EXPECT_EQ(out[4][8], "a \"quote\"\n");
    EXPECT_NE(out[4][9], "");

    // The same rows far into a long input, where blocks end and threads
    // share them: the output is the same for every number of threads.
    std::string many = "id,c1,r1,c2,n1,n2,p,note\n";
    for (int i = 0; i < 12000; ++i) {
        many += "x" + std::to_string(i) + ",0,2,1,5,5,0.1,";
        many += i % 7 == 0 ? "\"one\ntwo\nthree " + std::string(static_cast<std::size_t>(i % 50), 'z') + "\"\n" : "plain\n";
    }
    const ToolRun one = run_tool({"batch"}, many);
    ASSERT_EQ(one.exit_code, 0) << one.err;
    const auto rows = batch_records(one);
    ASSERT_EQ(rows.size(), 12001u);
    long long expected_line = 2;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i][0], std::to_string(expected_line)) << i;
        expected_line += (i - 1) % 7 == 0 ? 3 : 1;
        ASSERT_NE(rows[i][9], "") << i;
    }
    for (char const* threads : {"2", "8"}) {
        const ToolRun r8 = run_tool({"batch", "--threads", threads}, many);
        EXPECT_TRUE(r8.out == one.out) << "threads " << threads;
    }
}

// A record over the row limit is one refusal however many lines it spans,
// and the rows after it are read; a quote not closed by the end of the
// input makes the rest one record, refused as one row.
TEST(BatchCsv, LongAndUnclosedRecordsAreOneRow) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    std::string lines;
    for (int i = 0; i < 3000; ++i) lines += "0,2,1,5,5,0.1 and more text on line " + std::to_string(i) + "\n";
    struct Case {
        std::string name;
        std::string input;
        std::vector<std::string> lines;     // the output rows' line numbers
        std::vector<std::string> messages;  // fragments, "" for a row with a result
    };
    const std::vector<Case> cases = {
        {"a long multi-line record, then rows",
         "0,2,1,5,5,0.1\n1,4,4,50,100,\"" + lines + "\"\n0,2,1,5,5,0.1\n",
         {"1", "2", "3003"},
         {"", "over the limit of 65536; it was not read", ""}},
        {"an unclosed quote at the end",
         "0,2,1,5,5,0.1\n0,2,1,5,5,\"0.1\n0,2,1,5,5,0.1\n0,2,1,5,5,0.1\n",
         {"1", "2"},
         {"", "a quoted field is not closed by the end of the input"}},
        {"an unclosed quote over the limit",
         "0,2,1,5,5,0.1\n1,4,4,50,100,\"" + lines,
         {"1", "2"},
         {"", "a quoted field in it is not closed by the end of the input"}},
    };
    for (Case const& c : cases) {
        for (char const* threads : {"1", "4"}) {
            SCOPED_TRACE(c.name + ", threads " + threads);
            const ToolRun r = run_tool({"batch", "--threads", threads}, c.input);
            EXPECT_EQ(r.err, "");
            const auto out = batch_records(r);
            ASSERT_EQ(out.size(), c.lines.size() + 1) << r.out.substr(0, 2000);
            for (std::size_t i = 0; i < c.lines.size(); ++i) {
                EXPECT_EQ(out[i + 1][0], c.lines[i]);
                if (c.messages[i].empty())
                    EXPECT_NE(out[i + 1][8], "");
                else
                    EXPECT_TRUE(contains(out[i + 1].back(), c.messages[i])) << out[i + 1].back();
            }
            EXPECT_LT(r.out.size(), 2000u) << "a refused long record is not echoed";
        }
    }
}

// A pass-through column keeps its bytes: blanks, quotes that are text, a
// quoted field followed by text (kept as written, quotes and all), UTF-8.
// A control byte becomes U+FFFD; nothing raw but tab, CR and LF goes out.
TEST(BatchCsv, PassThroughFieldsKeepTheirBytes) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    struct Case {
        std::string written;  // the field as in the input
        std::string read;     // the field's value in the output
    };
    const std::string replacement = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"  padded  ", "  padded  "},
        {"\"  quoted padding  \"", "  quoted padding  "},
        {"\"abc\"def", "\"abc\"def"},
        {" \"abc\" ", "abc"},
        {"a\"b", "a\"b"},
        {"\"a,b\"x", "\"a,b\"x"},
        {"pl\xC3\xA4n \xD1\x91 \xE6\x97\xA5\xE6\x9C\xAC", "pl\xC3\xA4n \xD1\x91 \xE6\x97\xA5\xE6\x9C\xAC"},
        {std::string("nul\0byte", 8), "nul" + replacement + "byte"},
        {"bell\x07 escape\x1B del\x7F", "bell" + replacement + " escape" + replacement + " del" + replacement},
        {"tab\tinside", "tab\tinside"},
        {"=1+2", "'=1+2"},
        {"", ""},
    };
    std::string input = "c1,r1,c2,n1,n2,p,name,after\n";
    for (Case const& c : cases) input += "0,2,1,5,5,0.1," + c.written + ",end\n";
    const ToolRun r = run_tool({"batch"}, input);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto out = batch_records(r);
    ASSERT_EQ(out.size(), cases.size() + 1) << r.out;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(out[i + 1].size(), 12u) << r.out;
        EXPECT_EQ(out[i + 1][7], cases[i].read) << "written as " << ::testing::PrintToString(cases[i].written);
        EXPECT_EQ(out[i + 1][8], "end");
        EXPECT_NE(out[i + 1][9], "");
    }
}

// The first row is a header when it names an argument column; anything
// else is data, whatever it looks like. --header and --no-header say it.
TEST(BatchCsv, TheHeaderIsDecidedByNames) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    struct Case {
        std::string name;
        std::vector<std::string> options;
        std::string input;
        std::string head;                   // the output's first line
        std::vector<std::string> messages;  // per row: "" for a result, else a fragment of its message
    };
    const std::vector<Case> cases = {
        {"words where numbers belong are data",
         {},
         "one,four,four,fifty,hundred,tiny\n1,4,4,50,100,0.02\n",
         "line,c1,r1,c2,n1,n2,p_or_D,N,result,status,message",
         {"argument 1 (c1): 'one' is not a number", ""}},
        {"a header with a column named 2024",
         {},
         "c1,r1,c2,n1,n2,p,2024\n1,4,4,50,100,0.02,x\n",
         "line,c1,r1,c2,n1,n2,p,2024,result,status,message",
         {""}},
        {"a header of other names is data",
         {},
         "plan,accept,reject,first,second,quality\n0,2,1,5,5,0.1\n",
         "line,c1,r1,c2,n1,n2,p_or_D,N,result,status,message",
         {"argument 1 (c1): 'plan' is not a number", ""}},
        {"--header skips a header of other names",
         {"--header"},
         "plan,accept,reject,first,second,quality\n0,2,1,5,5,0.1\n",
         "line,c1,r1,c2,n1,n2,p_or_D,N,result,status,message",
         {""}},
        {"--header reads a header by name",
         {"--header"},
         "p,c1,r1,c2,n1,n2\n0.1,0,2,1,5,5\n",
         "line,p,c1,r1,c2,n1,n2,result,status,message",
         {""}},
        {"--no-header reads the names as a row",
         {"--no-header"},
         "c1,r1,c2,n1,n2,p\n0,2,1,5,5,0.1\n",
         "line,c1,r1,c2,n1,n2,p_or_D,N,result,status,message",
         {"argument 1 (c1): 'c1' is not a number", ""}},
        {"names in any case, blanks around them",
         {},
         " C1 ;R1; c2 ;N1;N2;P\n0;2;1;5;5;0.1\n",
         "line;c1;r1;c2;n1;n2;p_or_D;N;result;status;message",
         {""}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"batch"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const char delimiter = contains(c.input, ";") ? ';' : ',';
        if (delimiter == ';') args.insert(args.end(), {"--delimiter", ";"});
        const ToolRun r = run_tool(args, c.input);
        EXPECT_EQ(r.err, "");
        const auto out = lines_of(r.out);
        ASSERT_EQ(out.size(), c.messages.size() + 1) << r.out;
        EXPECT_EQ(out[0], c.head);
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            const auto f = csv_fields(out[i + 1], delimiter);
            if (c.messages[i].empty())
                EXPECT_FALSE(f[f.size() - 3].empty()) << out[i + 1];
            else
                EXPECT_TRUE(contains(f.back(), c.messages[i])) << out[i + 1];
        }
    }
    const ToolRun both = run_tool({"batch", "--header", "--no-header"}, "0,2,1,5,5,0.1\n");
    EXPECT_EQ(both.exit_code, 1);
    EXPECT_TRUE(contains(both.err, "--header and --no-header exclude each other")) << both.err;
}

// A file name outside the ANSI code page of a Windows system: the batch's
// and switch's inputs, a plot's output, and the module's path all open. (On other systems
// a file name is bytes, and this holds trivially.)
TEST(BatchCsv, FileNamesOutsideTheAnsiCodePage) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    const std::string dir = scratch_dir() + "/pl\xC3\xA4n\xD1\x91_\xE6\x97\xA5\xE6\x9C\xAC";
    make_dir(dir);
    const std::string input = dir + "/pl\xC3\xA4n\xD1\x91_\xE6\x97\xA5\xE6\x9C\xAC.csv";
    std::ofstream(input, std::ios::binary) << "0,2,1,5,5,0.1\n";
    const ToolRun batch = run_tool({"batch", input});
    EXPECT_EQ(batch.exit_code, 0) << batch.err;
    EXPECT_EQ(lines_of(batch.out).size(), 2u) << batch.out;

    // switch's lots, through the same opener.
    const std::string lots = dir + "/l\xC3\xB3ts_\xE6\x97\xA5.csv";
    std::ofstream(lots, std::ios::binary) << "lot,result\n1,accepted\n2,rejected\n";
    const ToolRun switched = run_tool({"switch", lots});
    EXPECT_EQ(switched.exit_code, 0) << switched.err;
    EXPECT_TRUE(contains(switched.out, "Next lot (lot 3): normal inspection")) << switched.out;

    const std::string plot = dir + "/\xD0\xBA\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB0\xD1\x8F.svg";
    const ToolRun oc = run_tool({"oc", "1", "4", "4", "50", "100", "--svg", plot});
    EXPECT_EQ(oc.exit_code, 0) << oc.err;
    EXPECT_EQ(read_file(plot).rfind("<?xml", 0), 0u);
    // Written twice: the second replaces the first.
    EXPECT_EQ(run_tool({"oc", "1", "4", "4", "50", "100", "--svg", plot}).exit_code, 0);

    std::filesystem::path tool_dir = std::filesystem::path(TOOL).parent_path();
    const std::string module = dir + "/m\xC3\xB3" "dulo_" + MODULE_FILE;
    std::filesystem::copy_file(tool_dir / MODULE_FILE, module, std::filesystem::copy_options::overwrite_existing);
    const ToolRun loaded = run_tool({"--module", module, "0", "2", "1", "5", "5", "0.1"});
    EXPECT_EQ(loaded.exit_code, 0) << loaded.err;
    EXPECT_NE(loaded.out, "");
}

}  // namespace
