// End-to-end tests of probacc2 verify on the build tree: the tables beside
// the built tool pass; the record (HTML and JSON) holds the files' SHA-256,
// the machine, the tables and the verdict, escapes the paths it names and
// leaves the user and host out on request; a module with one constant
// changed in its last bit, a changed reference value and a table that cannot
// be read are each caught and named, with their exit codes; the page renders
// in a browser.
#include "cli_harness.h"

// The tests run the tool with fork and exec, and read the machine's names
// as the tool does: on Linux only (the Windows tool is checked under wine by
// tools/check_packages.sh).
#ifndef _WIN32
#include <pwd.h>
#include <sys/utsname.h>

#include "text/sha256.h"

namespace {

namespace fs = std::filesystem;

// The module and the reference tables are looked for in the folder of the tool under test, so the
// tests follow TOOL to whichever build it points to.
std::string tool_dir() { return fs::path(TOOL).parent_path().string(); }
std::string built_module() { return tool_dir() + "/tirsolek.so"; }
std::string built_references() { return tool_dir() + "/verify"; }

// The names exactly as verify prints them before the colon. The JSON and browser tests also
// compare the number of tables with this array, so a table added to verify must be added here too.
const char* const TABLES[] = {"PROBACC2, binomial", "PROBACC2, lot size", "plan measures",
                              "risk points",        "designs",            "release results"};

// A copy of the tables beside the tool, to spoil one of them.
std::string copy_of_references(std::string const& name) {
    const std::string dir = scratch_dir() + "/" + name;
    // Cases of one test reuse a name, and fs::copy without options fails on a file that already
    // exists, so the last copy goes first.
    fs::remove_all(dir);
    // fs::copy creates only the last folder of the path. The name may hold a slash: in
    // PathsInTheRecordAreEscaped the one in "</script>" splits it into two folders, and the outer
    // one has to exist beforehand.
    fs::create_directories(fs::path(dir).parent_path());
    fs::copy(built_references(), dir);
    return dir;
}

// The line of the table's name in verify's output.
std::string table_line(std::string const& out, std::string const& table) {
    // Matches the name with its colon at the start of a line, so a mention of the table elsewhere
    // does not count. An absent table gives an empty string, on which the callers' checks fail.
    for (std::string const& line : lines_of(out))
        if (line.rfind(table + ":", 0) == 0) return line;
    return "";
}

class Verify : public Cli {
protected:
    void SetUp() override {
        Cli::SetUp();
        // A skip raised in SetUp keeps the test body from running, so the tests below need no
        // check of their own.
        if (WINDOWS_TOOL) GTEST_SKIP() << "the Windows tool is checked by tools/check_packages.sh under wine";
    }
};

TEST_F(Verify, TheBuildTreePassesEveryTable) {
    const ToolRun r = run_tool({"verify"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    for (char const* table : TABLES) {
        const std::string line = table_line(r.out, table);
        SCOPED_TRACE(line);
        // Asserted before parsing: with an empty line, the search for the colon would find nothing
        // to start from.
        ASSERT_FALSE(line.empty()) << r.out;
        // "NAME: 2034 rows, 2034 passed, largest error 6.45e-13 against its bound 1e-12"
        std::istringstream words(line.substr(line.find(':') + 1));
        long rows = 0, passed = 0;
        std::string unit;
        // For " 2034 rows, 2034 passed," the three reads take 2034, "rows," and 2034. A line of
        // another shape leaves rows at 0, which the next check catches.
        words >> rows >> unit >> passed;
        EXPECT_GT(rows, 0);
        EXPECT_EQ(rows, passed);
        EXPECT_TRUE(contains(line, "against its bound") || contains(line, "every value exact"));
    }
    EXPECT_TRUE(contains(r.out, "verify: passed"));
    EXPECT_EQ(r.err, "");
}

TEST_F(Verify, TheRecordHoldsTheFilesTheMachineAndEveryTable) {
    const std::string page = scratch_dir() + "/iq.html";
    const ToolRun r = run_tool({"verify", "--report", page});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string html = read_file(page);
    // The digests are computed here from the files on disk, so the record must describe the very
    // module and tool that ran.
    EXPECT_TRUE(contains(html, text::sha256_hex(read_file(built_module())))) << "the module's SHA-256";
    EXPECT_TRUE(contains(html, text::sha256_hex(read_file(TOOL)))) << "the tool's SHA-256";
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    EXPECT_TRUE(contains(html, u.nodename)) << "the host";
    EXPECT_TRUE(contains(html, u.release)) << "the system";
    // getpwuid gives null for a user id without an entry, as can happen in a container; the user's
    // name is then not checked.
    if (struct passwd const* pw = getpwuid(geteuid())) {
        EXPECT_TRUE(contains(html, std::string("<td>") + pw->pw_name + "</td>")) << "the user";
    }
    EXPECT_TRUE(contains(html, "glibc "));
    // "2026-12-25T01:02:03Z"
    const auto date_at = html.find("Date and time (UTC)</th><td>");
    ASSERT_NE(date_at, std::string::npos);
    // 28 is the length of the text searched for, so the date starts right after the opening tag of
    // its cell; 20 is the length of a date such as the one above.
    const std::string date = html.substr(date_at + 28, 20);
    EXPECT_TRUE(date[4] == '-' && date[7] == '-' && date[10] == 'T' && date[13] == ':' && date[19] == 'Z') << date;
    EXPECT_TRUE(contains(html, "Passed: every reference value lies within its bound."));
    for (char const* table : TABLES) EXPECT_TRUE(contains(html, std::string("<th scope=\"row\">") + table + "<")) << table;
    EXPECT_TRUE(contains(html, "make_probacc2_reference.py"));

    const ToolRun json = run_tool({"verify", "--json"});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    Json doc;
    std::string error;
    ASSERT_TRUE(JsonReader(json.out).read(doc, &error)) << error << "\n" << json.out;
    EXPECT_EQ(doc.get("verdict")->string, "passed");
    EXPECT_EQ(doc.get("module")->get("sha256")->string, text::sha256_hex(read_file(built_module())));
    EXPECT_EQ(doc.get("machine")->get("host")->string, u.nodename);
    // Asserting the count first makes sure the loop cannot pass on an empty list.
    ASSERT_EQ(doc.get("tables")->items.size(), std::size(TABLES));
    for (Json const& t : doc.get("tables")->items) {
        EXPECT_EQ(t.get("verdict")->string, "passed") << t.get("name")->string;
        EXPECT_GT(t.get("rows")->number, 0);
        EXPECT_EQ(t.get("rows")->number, t.get("passed")->number);
    }
}

TEST_F(Verify, AnonymousLeavesTheUserAndTheHostOut) {
    const std::string page = scratch_dir() + "/anonymous.html";
    const ToolRun r = run_tool({"verify", "--anonymous", "--report", page});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string html = read_file(page);
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    // Looks for the host as a whole table cell, since a short host name could also turn up inside
    // a path or another word.
    EXPECT_FALSE(contains(html, std::string("<td>") + u.nodename + "</td>"));
    EXPECT_TRUE(contains(html, "left out (--anonymous)"));
    const ToolRun json = run_tool({"verify", "--anonymous", "--json"});
    EXPECT_TRUE(contains(json.out, "\"user\": null, \"host\": null, \"anonymous\": true")) << json.out;
}

TEST_F(Verify, PathsInTheRecordAreEscaped) {
    const std::string dir = copy_of_references("<script>alert(\"x\" & 'y')</script>");
    const std::string page = scratch_dir() + "/escaped.html";
    const ToolRun r = run_tool({"verify", "--references", dir, "--report", page});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string html = read_file(page);
    // Without the closing bracket this covers a script element with attributes too, so the page
    // itself may contain none either.
    EXPECT_FALSE(contains(html, "<script"));
    EXPECT_TRUE(contains(html, "&lt;script&gt;alert(&quot;x&quot; &amp; 'y')&lt;/script&gt;"));
    const ToolRun json = run_tool({"verify", "--references", dir, "--json"});
    Json doc;
    std::string error;
    ASSERT_TRUE(JsonReader(json.out).read(doc, &error)) << error;
    // After parsing, the path must come back unchanged, quotes included: the JSON escapes it by
    // its own rules and not by those of HTML.
    EXPECT_EQ(doc.get("references")->string, dir);
}

// The built module with its -ln 2 (in its exponential and logarithm steps)
// flipped in the last bit; empty where the build stores no such constant.
std::string faulty_module_bytes() {
    std::string bytes = read_file(built_module());
    const double minus_ln2 = -0x1.62e42fefa39efp-1;
    const std::string pattern(reinterpret_cast<char const*>(&minus_ln2), sizeof minus_ln2);
    const auto at = bytes.find(pattern);
    if (at == std::string::npos || bytes.find(pattern, at + 1) != std::string::npos) return "";
    bytes[at] ^= 1;
    return bytes;
}

// An unoptimised gcov build keeps ln 2 and negates it at run time.
#define FAULTY_MODULE_OR_SKIP(bytes)                                                                     \
    const std::string bytes = faulty_module_bytes();                                                     \
    if (bytes.empty() && TIRSOLEK_COVERAGE_BUILD) GTEST_SKIP() << "the coverage build stores no -ln 2"; \
    ASSERT_FALSE(bytes.empty()) << "the constant -ln 2 is stored once"

// The accuracy tables cannot see so small a change as one last bit of -ln 2,
// the release results do, row by row.
TEST_F(Verify, AModuleWithOneConstantChangedInItsLastBitIsCaught) {
    FAULTY_MODULE_OR_SKIP(bytes);
    const std::string faulty = scratch_dir() + "/faulty.so";
    std::ofstream(faulty, std::ios::binary) << bytes;

    const ToolRun r = run_tool({"--module", faulty, "verify"});
    EXPECT_EQ(r.exit_code, 5) << r.out << r.err;
    EXPECT_TRUE(contains(table_line(r.out, "release results"), "-- FAILED")) << r.out;
    // The first row of the table: the worked example, one unit in the last place off.
    EXPECT_TRUE(contains(r.out, "release_results.txt line 4: PROBACC2(0, 2, 1, 5, 5, 0.1): result expected "
                                "0.7842002445 (bits 3fe9182b1c749108), obtained"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "verify: FAILED"));
}

// LD_LIBRARY_PATH for the tool's runs while it lives, unset when empty (the
// test program's own loader read it when the program started).
class LibraryPath {
public:
    explicit LibraryPath(std::string const& value) {
        if (char const* old = std::getenv("LD_LIBRARY_PATH")) old_ = old, had_ = true;
        value.empty() ? unsetenv("LD_LIBRARY_PATH") : setenv("LD_LIBRARY_PATH", value.c_str(), 1);
    }
    ~LibraryPath() { had_ ? setenv("LD_LIBRARY_PATH", old_.c_str(), 1) : unsetenv("LD_LIBRARY_PATH"); }

private:
    std::string old_;
    bool had_ = false;
};

// --module names a file, never a library for the loader to look up on its
// search path: a bare name is the file in the current directory, a link is
// followed to its file, and the record names the absolute path and hash of
// the very file that was loaded and tested. A faulty copy is a copy with one
// constant changed in its last bit (the test above), so that which file ran
// shows in the verdict as well as in the record.
TEST_F(Verify, TheRecordNamesTheFileThatWasLoadedAndTested) {
    FAULTY_MODULE_OR_SKIP(faulty_bytes);
    const std::string good_bytes = read_file(built_module());
    const std::string dir = fs::canonical(scratch_dir()).string() + "/module files";
    fs::remove_all(dir);
    fs::create_directories(dir + "/search path");
    const auto put = [&](std::string const& name, std::string const& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    };
    put("tm.so", faulty_bytes);
    put("search path/tm.so", good_bytes);
    put("good.so", good_bytes);
    put("libm.so.6", good_bytes);  // a system library's name, here the module's file
    fs::create_symlink("tm.so", dir + "/link.so");
    struct Case {
        std::string what, module, library_path;
        int exit_code;
        std::string path, sha256;  // of the file the record must name
    };
    const Case cases[] = {
        {"a bare name is the file here", "good.so", "", 0, dir + "/good.so", text::sha256_hex(good_bytes)},
        {"a faulty file here, a good one on the search path", "tm.so", dir + "/search path", 5, dir + "/tm.so",
         text::sha256_hex(faulty_bytes)},
        {"a system library's name is the file here", "libm.so.6", "", 0, dir + "/libm.so.6",
         text::sha256_hex(good_bytes)},
        {"a link is followed to its file", "link.so", "", 5, dir + "/tm.so", text::sha256_hex(faulty_bytes)},
        {"a relative path", "./search path/tm.so", "", 0, dir + "/search path/tm.so", text::sha256_hex(good_bytes)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        const LibraryPath library_path(c.library_path);
        const ToolRun r = run_tool({"--module", c.module, "verify", "--json"}, "", dir);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        Json doc;
        std::string error;
        ASSERT_TRUE(JsonReader(r.out).read(doc, &error)) << error << "\n" << r.out;
        EXPECT_EQ(doc.get("module")->get("path")->string, c.path);
        EXPECT_EQ(doc.get("module")->get("sha256")->string, c.sha256);
        EXPECT_EQ(doc.get("verdict")->string, c.exit_code == 0 ? "passed" : "failed");
        const ToolRun text = run_tool({"--module", c.module, "verify"}, "", dir);
        EXPECT_TRUE(contains(text.out, ", module " + c.path + " (")) << text.out;
    }
    // A library the loader would find on its path is no file here.
    const ToolRun system = run_tool({"--module", "libc.so.6", "verify"}, "", dir);
    EXPECT_EQ(system.exit_code, 4);
    EXPECT_TRUE(contains(system.err, "cannot load the module libc.so.6: No such file or directory")) << system.err;
}

// A module that crashes or hangs on one row (tests/fixture_faulty_module.cpp:
// PROBACC2(1, 4, 4, 50, 100, 0.02), line 7 of the first table and again in
// the release results) fails those tables with the row and the signal or the
// time-out, and leaves a verdict and a record: the other tables are checked.
TEST_F(Verify, AModuleThatCrashesOrHangsLeavesAFailedRecord) {
    char const* const HANG_LIMIT = (TIRSOLEK_SANITIZED || TIRSOLEK_COVERAGE_BUILD) ? "5000" : "300";
    struct Case {
        std::string what, module;
        std::vector<std::string> options;
        std::string reason;
    };
    const Case cases[] = {
        {"crash", FAULTY_MODULE_CRASH, {}, "ended by signal 11 (Segmentation fault)"},
        // An instrumented build under load may take longer than 300 ms to
        // reach the row that hangs.
        {"hang", FAULTY_MODULE_HANG, {"--time-limit", HANG_LIMIT},
         std::string("stopped after the time limit of ") + HANG_LIMIT + " ms without a result"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page = scratch_dir() + "/" + c.what + ".html";
        std::vector<std::string> args = {"--module", c.module, "verify", "--report", page};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun r = run_tool(args);
        EXPECT_EQ(r.exit_code, 5) << r.out << r.err;
        EXPECT_EQ(table_line(r.out, "PROBACC2, binomial"),
                  "PROBACC2, binomial: the checks " + c.reason + " -- FAILED") << r.out;
        EXPECT_TRUE(contains(r.out, "  probacc2_reference.txt line 7: PROBACC2(1, 4, 4, 50, 100, 0.02): evaluation "
                                    "expected a result, obtained none: the checks " + c.reason + "\n"))
            << r.out;
        EXPECT_TRUE(contains(table_line(r.out, "release results"), c.reason)) << r.out;
        EXPECT_TRUE(contains(table_line(r.out, "PROBACC2, lot size"), "1539 passed")) << r.out;
        EXPECT_TRUE(contains(r.out, "verify: FAILED\n"));
        const std::string html = read_file(page);
        EXPECT_TRUE(contains(html, "FAILED: see the tables and values below."));
        EXPECT_TRUE(contains(html, c.reason)) << "the page names why";

        args.push_back("--json");
        args.erase(args.begin() + 3, args.begin() + 5);  // no --report
        const ToolRun json = run_tool(args);
        EXPECT_EQ(json.exit_code, 5);
        Json doc;
        std::string error;
        ASSERT_TRUE(JsonReader(json.out).read(doc, &error)) << error << "\n" << json.out;
        EXPECT_EQ(doc.get("verdict")->string, "failed");
        Json const& first = doc.get("tables")->items.at(0);
        EXPECT_EQ(first.get("verdict")->string, "FAILED");
        EXPECT_EQ(first.get("stopped")->string, c.reason);
        ASSERT_EQ(first.get("failures")->items.size(), 1u);
        EXPECT_EQ(first.get("failures")->items[0].get("line")->number, 7);
        EXPECT_EQ(first.get("failures")->items[0].get("row")->string, "PROBACC2(1, 4, 4, 50, 100, 0.02)");
    }
}

TEST_F(Verify, AChangedReferenceValueIsNamedWithItsRowAndBound) {
    struct Case {
        std::string file, from, to;  // the line's start, and what it becomes
        std::string table, message;
    };
    // The first change turns one hex digit from a to b, which moves the value by 2^-33, about
    // 1.2e-10: far above the bound of 1e-13, yet not visible in the eight digits 0.88596652 of the
    // message. In the second, the changed file supplies the expected plan with samples of 16, and
    // the tool's own search still obtains 15.
    const Case cases[] = {
        {"probacc2_reference.txt", "0 6 1 4 4 50 100 0x1.47ae147ae147bp-6 0 0x1.c59d677a3661cp-1",
         "0 6 1 4 4 50 100 0x1.47ae147ae147bp-6 0 0x1.c59d677b3661cp-1", "PROBACC2, binomial",
         "probacc2_reference.txt line 7: PROBACC2(1, 4, 4, 50, 100, 0.02): P(accept) expected 0.88596652"},
        {"design_reference.txt", "design binomial 0 0.05 0.05 0.25 0.1 equal c2+1 asn-aql 3 1 4 3 15 15",
         "design binomial 0 0.05 0.05 0.25 0.1 equal c2+1 asn-aql 3 1 4 3 16 16", "designs",
         "design_reference.txt line 2: binomial, AQL 0.05 (alpha 0.05), LTPD 0.25 (beta 0.1), n2 equal, r1 c2+1, "
         "least asn-aql, c2 up to 3: plan expected c1 = 1, r1 = 4, c2 = 3, n1 = 16, n2 = 16, obtained c1 = 1, r1 = 4, "
         "c2 = 3, n1 = 15, n2 = 15"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string dir = copy_of_references("changed");
        std::string text = read_file(dir + "/" + c.file);
        const auto at = text.find(c.from);
        // If the reference file is regenerated and this line changes, the test stops here and does
        // not pass on an unchanged copy.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        std::ofstream(dir + "/" + c.file, std::ios::binary | std::ios::trunc) << text;
        const ToolRun r = run_tool({"verify", "--references", dir});
        EXPECT_EQ(r.exit_code, 5) << r.out << r.err;
        EXPECT_TRUE(contains(table_line(r.out, c.table), "-- FAILED")) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        // A plan is compared for equality and has no error bound, so only the probability table
        // names one.
        if (c.table != "designs") {
            EXPECT_TRUE(contains(r.out, "above the bound 1e-13")) << r.out;
        }
    }
}

// A copy of the built tool, its module and its tables in a folder of its
// own, so that the tables beside it can be spoilt: the tool holds the tables
// beside it to the SHA-256 and rows the build recorded, and names a table
// that differs (exit 4), whatever its values; tables the user names with
// --references are read as they are, and the record says so.
TEST_F(Verify, AChangedTableBesideTheToolIsRefusedUnlessTheUserSuppliesIt) {
    struct Case {
        std::string what, file;
        std::string (*spoil)(std::string const&);
        std::string rows_now;  // "this file: N rows"
        std::vector<std::string> refused;  // the tables the change refuses
    };
    const Case cases[] = {
        {"rows removed", "probacc2_reference.txt",
         [](std::string const& text) {
             // The first ten rows kept, the comments with them.
             std::string kept;
             int rows = 0;
             for (std::string const& line : lines_of(text))
                 if (line.empty() || line[0] == '#' || ++rows <= 10) kept += line + "\n";
             return kept;
         },
         "10 rows", {"PROBACC2, binomial", "PROBACC2, lot size", "release results"}},
        {"a byte of a comment changed", "design_reference.txt",
         [](std::string const& text) {
             std::string changed = text;
             changed[changed.find('#') + 2] ^= 0x20;  // the values and the rows as they were
             return changed;
         },
         "78 rows", {"designs"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = fs::canonical(scratch_dir()).string() + "/installed copy";
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(TOOL, dir + "/probacc2");
        fs::copy_file(built_module(), dir + "/tirsolek.so");
        fs::copy(built_references(), dir + "/verify");
        const RunOptions run{};
        const std::string tool = dir + "/probacc2";
        const ToolRun untouched = run_tool_with({"verify"}, run, tool);
        EXPECT_EQ(untouched.exit_code, 0) << untouched.out << untouched.err;

        const std::string path = dir + "/verify/" + c.file;
        const std::string spoilt = c.spoil(read_file(path));
        ASSERT_NE(spoilt, read_file(path));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << spoilt;
        const ToolRun r = run_tool_with({"verify"}, run, tool);
        EXPECT_EQ(r.exit_code, 4) << r.out << r.err;
        for (std::string const& table : c.refused)
            EXPECT_TRUE(contains(table_line(r.out, table),
                                 ": not read: " + c.file + " is not the table this build installed (")) << r.out;
        EXPECT_TRUE(contains(r.out, "; this file: " + c.rows_now + ", SHA-256 " + text::sha256_hex(spoilt) + ")"))
            << r.out;
        EXPECT_TRUE(contains(table_line(r.out, "plan measures"), "28 passed")) << "the others are checked";
        EXPECT_TRUE(contains(r.out, "verify: FAILED"));

        // The same folder as the user's own: read as it is.
        const ToolRun supplied = run_tool_with({"verify", "--references", dir + "/verify", "--json"}, run, tool);
        Json doc;
        std::string error;
        ASSERT_TRUE(JsonReader(supplied.out).read(doc, &error)) << error << "\n" << supplied.out;
        EXPECT_TRUE(doc.get("references_supplied")->boolean);
        for (Json const& t : doc.get("tables")->items)
            if (t.get("file")->string == c.file) {
                EXPECT_EQ(t.get("sha256")->string, text::sha256_hex(spoilt));
                EXPECT_EQ(t.get("error")->kind, Json::Null) << t.get("error")->string;
            }
        const ToolRun text = run_tool_with({"verify", "--references", dir + "/verify"}, run, tool);
        EXPECT_TRUE(contains(text.out, " (supplied with --references: not held to this build's tables)\n")) << text.out;
    }
}

TEST_F(Verify, AMissingOrUnreadableTableIsExitFour) {
    struct Case {
        std::string what, file;
        void (*spoil)(std::string const&);
        std::string message;
    };
    const Case cases[] = {
        {"missing", "measures_reference.txt", [](std::string const& p) { fs::remove(p); }, "No such file or directory"},
        {"a folder", "cli_reference.txt", [](std::string const& p) { fs::remove(p); fs::create_directory(p); }, "Is a directory"},
        {"garbage", "design_reference.txt",
         [](std::string const& p) { std::ofstream(p, std::ios::app) << "design binomial x\n"; }, "line 80 cannot be read"},
        {"no release results", "release_results.txt", [](std::string const& p) { fs::remove(p); }, "No such file or directory"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = copy_of_references("unreadable");
        c.spoil(dir + "/" + c.file);
        const ToolRun r = run_tool({"verify", "--references", dir});
        // A table that cannot be read takes the exit code 4, and the verdict is still FAILED:
        // tables that were not checked never count as passed.
        EXPECT_EQ(r.exit_code, 4) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "not read: ")) << r.out;
        EXPECT_TRUE(contains(r.out, c.file)) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        EXPECT_TRUE(contains(r.out, "verify: FAILED"));
    }
    const ToolRun nowhere = run_tool({"verify", "--references", scratch_dir() + "/no such folder"});
    EXPECT_EQ(nowhere.exit_code, 4);
    // With no folder at all, no line may end in a claim that something passed.
    EXPECT_FALSE(contains(nowhere.out, "passed\n")) << nowhere.out;
}

TEST_F(Verify, TheRecordOnStandardOutputIsThePageAlone) {
    // "-", and the names of standard output every file option takes.
    for (char const* path : {"-", "/dev/stdout"}) {
        const ToolRun r = run_tool({"verify", "--report", path});
        ASSERT_EQ(r.exit_code, 0) << path << ": " << r.err;
        EXPECT_EQ(r.out.rfind("<!DOCTYPE html>", 0), 0u) << path << ": " << r.out.substr(0, 200);
        EXPECT_TRUE(r.out.size() >= 8 && r.out.substr(r.out.size() - 8) == "</html>\n") << path << ": the page alone";
        EXPECT_FALSE(contains(r.out, "verify: passed")) << path;
    }
}

TEST_F(Verify, UsageErrors) {
    expect_refusals({
        {"verify extra", 1, "verify takes no arguments"},
        {"verify --report", 1, "--report"},
        {"verify --frobnicate", 1, "--frobnicate"},
        {"verify --references=", 1, "--references needs a folder"},
        {"verify --report - --json", 1, "would both write to standard output"},
        {"verify --time-limit 0", 1, "--time-limit takes a whole number from 1 to 3600000"},
        {"verify --time-limit 0.5", 1, "--time-limit takes a whole number"},
    });
    const ToolRun bad_module = run_tool({"--module", scratch_dir() + "/none.so", "verify"});
    EXPECT_EQ(bad_module.exit_code, 4);
    EXPECT_TRUE(contains(bad_module.err, "cannot load the module"));
}

TEST_F(Verify, TheRecordRendersInABrowser) {
    const std::string page = scratch_dir() + "/rendered.html";
    const ToolRun r = run_tool({"verify", "--report", page});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string dom, why;
    // A machine without a usable browser skips the test with the reason. From here on the checks
    // read the document as the browser built it, and not the file's source.
    if (!render_in_browser(page, &dom, &why)) GTEST_SKIP() << why;
    EXPECT_TRUE(contains(element_text(dom, "p", "verdict"), "Passed"));
    const std::string tables = element_text(dom, "table", "tables");
    // One header row and the six tables make 7 rows.
    EXPECT_EQ(count_of(tables, "<tr"), 1u + std::size(TABLES)) << "a header and a row a table";
    const std::string facts = element_text(dom, "table", "facts");
    EXPECT_TRUE(contains(facts, text::sha256_hex(read_file(built_module()))));
    EXPECT_TRUE(contains(facts, text::sha256_hex(read_file(TOOL))));
    for (char const* fact : {"Date and time (UTC)", "Module release", "Module build", "Operating system", "Processor",
                             "C runtime", "User", "Host"})
        EXPECT_TRUE(contains(facts, fact)) << fact;
    EXPECT_TRUE(contains(facts, "glibc "));
}

}  // namespace
#endif
