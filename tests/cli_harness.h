// The harness of the probacc2 tool's end-to-end tests: running the built
// tool as a user runs it (arguments, standard input, working directory), the
// reference values of tests/data/cli_reference.txt, and small readers of its
// JSON, XML and CSV output. Each end-to-end test program includes it once.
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

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// Each program uses a part of the harness; the rest is not a fault.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

namespace {

// The built tool; empty when this configuration builds none. PROBACC2_TOOL
// in the environment names another build of it, and PROBACC2_LAUNCHER the
// words that start it (for the Windows build: the wine runner and its
// prefix), so that the same tests run probacc2.exe under wine.
std::string environment(char const* name) {
    char const* value = std::getenv(name);
    return value ? value : "";
}
#ifdef PROBACC2_EXECUTABLE
const std::string BUILT_TOOL = PROBACC2_EXECUTABLE;
#else
const std::string BUILT_TOOL;
#endif
const std::string TOOL = environment("PROBACC2_TOOL").empty() ? BUILT_TOOL : environment("PROBACC2_TOOL");
const std::string LAUNCHER = environment("PROBACC2_LAUNCHER");
// The Windows build: probacc2.exe beside tirsolek.dll.
const bool WINDOWS_TOOL = TOOL.size() > 4 && TOOL.substr(TOOL.size() - 4) == ".exe";
const std::string MODULE_FILE = WINDOWS_TOOL ? "tirsolek.dll" : "tirsolek.so";

// ---- Running the tool -------------------------------------------------------

struct XmlElement;
bool check_xml(std::string const& s, std::vector<XmlElement>* elements, std::string* error);
void expect_pictures_well_formed(std::vector<std::string> const& args, std::string const& cwd);

struct ToolRun {
    int exit_code = -1;
    std::string out;
    std::string err;
    long peak_rss_kb = 0;  // the child's peak resident set, from wait4
};

// Where run_tool sends standard output besides a file: a pipe whose reader
// has gone, with SIGPIPE ignored in the tool; or nowhere (descriptor 1
// closed).
const std::string CLOSED_PIPE = "|closed";
const std::string CLOSED_OUTPUT = "|none";

std::string read_file(std::string const& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool file_exists(std::string const& path) { return std::ifstream(path).good(); }

#ifndef _WIN32
// A scratch directory per test program run.
std::string scratch_dir() {
    static std::string dir = [] {
        char pattern[] = "/tmp/test_cli_XXXXXX";
        char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

void make_dir(std::string const& path) { mkdir(path.c_str(), 0755); }

// Removes the scratch directory once every test has run.
struct ScratchCleanup : ::testing::Environment {
    void TearDown() override {
        if (scratch_dir().rfind("/tmp/test_cli_", 0) == 0) std::filesystem::remove_all(scratch_dir());
    }
};
::testing::Environment* const scratch_cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

// Runs the tool with args, standard input `input` (or the file input_path),
// in directory cwd (the scratch directory when empty), standard output to a
// scratch file, or to stdout_to (e.g. /dev/full, or CLOSED_PIPE) when given;
// r.out is then empty.
struct RunOptions {
    std::string input;
    std::string cwd;
    std::string stdout_to;
    std::string input_path;
};
ToolRun run_tool_with(std::vector<std::string> const& args, RunOptions const& options) {
    ToolRun r;
    const std::string cwd = options.cwd.empty() ? scratch_dir() : options.cwd;
    static int serial = 0;
    const std::string base = scratch_dir() + "/run" + std::to_string(++serial);
    const std::string in_path = options.input_path.empty() ? base + ".in" : options.input_path;
    const std::string err_path = base + ".err";
    const bool to_file = options.stdout_to.empty();
    const std::string out_path = to_file ? base + ".out" : options.stdout_to;
    if (options.input_path.empty()) std::ofstream(in_path, std::ios::binary) << options.input;
    int pipe_ends[2] = {-1, -1};
    if (out_path == CLOSED_PIPE && pipe(pipe_ends) != 0) return r;

    std::vector<std::string> command;
    {
        std::istringstream launcher(LAUNCHER);
        for (std::string w; launcher >> w;) command.push_back(w);
    }
    command.push_back(TOOL);
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto const& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        const int in = open(in_path.c_str(), O_RDONLY);
        int out = -1;
        if (out_path == CLOSED_PIPE) {
            close(pipe_ends[0]);
            out = pipe_ends[1];
            signal(SIGPIPE, SIG_IGN);  // kept across exec: writes fail with EPIPE instead
        } else if (out_path == CLOSED_OUTPUT) {
            out = -2;
        } else {
            out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out == -1 || err < 0) _exit(126);
        dup2(in, 0);
        if (out >= 0) dup2(out, 1);
        else close(1);
        dup2(err, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pipe_ends[0] >= 0) {
        close(pipe_ends[0]);  // the reader is gone: once the pipe's buffer is full, writes fail
        close(pipe_ends[1]);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.peak_rss_kb = usage.ru_maxrss;
    if (to_file) r.out = read_file(out_path);
    r.err = read_file(err_path);
    if (r.exit_code == 0) expect_pictures_well_formed(args, cwd);
    // Messages of the Windows build come with "\r\n".
    for (std::size_t at; (at = r.err.find("\r\n")) != std::string::npos;) r.err.erase(at, 1);
    return r;
}

ToolRun run_tool(std::vector<std::string> const& args, std::string const& input = "", std::string cwd = "",
                 std::string const& stdout_to = "") {
    return run_tool_with(args, {input, cwd, stdout_to, ""});
}
#else
// The tool is run with fork and exec: on Windows the tests skip (TOOL is
// empty there), and these only keep the program whole.
std::string scratch_dir() { return "."; }
void make_dir(std::string const&) {}
struct RunOptions {
    std::string input, cwd, stdout_to, input_path;
};
ToolRun run_tool_with(std::vector<std::string> const&, RunOptions const&) { return {}; }
ToolRun run_tool(std::vector<std::string> const&, std::string const& = "", std::string = "", std::string const& = "") {
    return {};
}
#endif

std::vector<std::string> words(std::string const& text) {
    std::istringstream s(text);
    std::vector<std::string> out;
    for (std::string w; s >> w;) out.push_back(w);
    return out;
}

std::vector<std::string> lines_of(std::string const& text) {
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

bool contains(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

double to_double(std::string const& text, bool* ok = nullptr) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (ok) *ok = !text.empty() && end == text.c_str() + text.size();
    return v;
}

// The number of significant digits of a decimal text ("0.0125" -> 3, "1e-05" -> 1).
int significant_digits(std::string const& text) {
    std::string digits;
    for (char c : text) {
        if (c == 'e' || c == 'E') break;
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    }
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 1;
    digits = digits.substr(first);
    // Trailing zeros of an integer part count only when no point follows.
    if (text.find('.') == std::string::npos) {
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    }
    return static_cast<int>(digits.size());
}

// The fewest significant digits with which some decimal reads back as v.
int fewest_digits(double v) {
    for (int k = 1; k <= 17; ++k) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*e", k - 1, v);
        if (std::strtod(buffer, nullptr) == v) return k;
    }
    return 17;
}

// ---- A browser ----------------------------------------------------------------

#ifndef _WIN32
// The browser that renders the report: $PROBACC2_BROWSER, or chromium on
// the PATH; empty when there is none.
inline std::string find_browser() {
    if (char const* set = std::getenv("PROBACC2_BROWSER"); set && *set) return set;
    char const* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        for (char const* name : {"chromium", "chromium-browser"}) {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    return "";
}

// The elements of a dumped DOM between `<tag ... id="id"` and the next
// `</tag>`; empty when there is no such element.
inline std::string element_text(std::string const& dom, std::string const& tag, std::string const& id) {
    for (std::size_t at = dom.find("<" + tag); at != std::string::npos; at = dom.find("<" + tag, at + 1)) {
        const std::size_t end_of_tag = dom.find('>', at);
        if (dom.substr(at, end_of_tag - at).find("id=\"" + id + "\"") == std::string::npos) continue;
        const std::size_t close = dom.find("</" + tag + ">", at);
        return dom.substr(at, close == std::string::npos ? std::string::npos : close - at);
    }
    return "";
}

inline std::size_t count_of(std::string const& text, std::string const& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The shell command that has the browser load `url` headless, with a fresh
// profile and no network of its own, and dump the DOM it builds to out_path
// (its messages to err_path).
inline std::string browser_command(std::string const& browser, std::string const& profile, std::string const& url,
                            std::string const& out_path, std::string const& err_path) {
    std::string command = "timeout 30 '" + browser +
                          "' --headless --disable-gpu --no-first-run --disable-background-networking "
                          "--disable-component-update --disable-sync --user-data-dir='" +
                          profile + "'";
    if (geteuid() == 0) command += " --no-sandbox";  // chromium refuses to start as root without it
    return command + " --dump-dom '" + url + "' > '" + out_path + "' 2> '" + err_path + "'";
}

// Why the browser cannot start (tried on an empty page), or "" when it can: an installed chromium may still fail, e.g. without a writable
// /dev/shm or a usable sandbox. The reason is its first fatal message, else
// its first error that is not about the D-Bus it does without, else its
// first line, without chromium's [process:thread:time:LEVEL:file] prefix.
inline std::string browser_start_failure(std::string const& browser) {
    const std::string out = scratch_dir() + "/probe.dom", err = scratch_dir() + "/probe.err";
    const int status =
        std::system(browser_command(browser, scratch_dir() + "/probe-profile", "about:blank", out, err).c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && contains(read_file(out), "</html>")) return "";
    std::istringstream lines(read_file(err));
    std::string first, error, fatal;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        if (first.empty()) first = line;
        if (fatal.empty() && contains(line, ":FATAL:")) fatal = line;
        if (error.empty() && contains(line, ":ERROR:") && !contains(line, ":ERROR:dbus/")) error = line;
    }
    std::string reason = !fatal.empty() ? fatal : !error.empty() ? error : first;
    if (reason.empty())
        reason = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) + ", no message"
                                   : "ended by a signal, no message";
    if (reason[0] == '[' && reason.find("] ") != std::string::npos) reason.erase(0, reason.find("] ") + 2);
    return reason;
}

// Renders a page in a real browser and gives the DOM it builds. False, with
// why, when there is no browser or it cannot start: the caller skips, with
// the browser's own reason.
inline bool render_in_browser(std::string const& page, std::string* dom, std::string* why) {
    const std::string browser = find_browser();
    if (browser.empty()) {
        *why = "no chromium on the PATH (or PROBACC2_BROWSER): the rendered page is not checked; "
               "install Debian's chromium package to check it";
        return false;
    }
    if (const std::string failure = browser_start_failure(browser); !failure.empty()) {
        *why = browser + " cannot start: " + failure + " (the rendered page is not checked)";
        return false;
    }
    static int serial = 0;
    const std::string base = scratch_dir() + "/browser" + std::to_string(++serial);
    const std::string dom_path = base + ".dom";
    const std::string command = browser_command(browser, base + "-profile", "file://" + page, dom_path, dom_path + ".err");
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << read_file(dom_path + ".err");
    *dom = read_file(dom_path);
    EXPECT_TRUE(dom->find("</html>") != std::string::npos) << "no document from the browser";
    return true;
}
#endif

// ---- Reference data ---------------------------------------------------------

struct ValueCase {
    std::vector<std::string> args;
    double expected;
};
struct RiskCase {
    std::string model;              // "binomial" or "lot"
    std::vector<std::string> plan;  // c1 r1 c2 n1 n2 (and N for lot)
    double target;
    double expected;
};
struct Reference {
    std::vector<ValueCase> values;
    std::vector<RiskCase> risks;
};

Reference const& reference() {
    static Reference ref = [] {
        Reference r;
        std::ifstream f(TIRSOLEK_SOURCE_DIR "/tests/data/cli_reference.txt");
        for (std::string line; std::getline(f, line);) {
            if (line.empty() || line[0] == '#') continue;
            auto w = words(line);
            if (w[0] == "value") {
                const int n = std::stoi(w[1]);
                r.values.push_back({std::vector<std::string>(w.begin() + 2, w.begin() + 2 + n), to_double(w.back())});
            } else if (w[0] == "risk") {
                const std::size_t n = w[1] == "lot" ? 6 : 5;
                r.risks.push_back({w[1], std::vector<std::string>(w.begin() + 2, w.begin() + 2 + n),
                                   to_double(w[2 + n]), to_double(w.back())});
            }
        }
        return r;
    }();
    return ref;
}

double reference_value(std::vector<std::string> const& args) {
    for (auto const& v : reference().values)
        if (v.args == args) return v.expected;
    ADD_FAILURE() << "no reference for " << ::testing::PrintToString(args);
    return NAN;
}

double reference_risk(std::string const& model, std::vector<std::string> const& plan, double target) {
    for (auto const& r : reference().risks)
        if (r.model == model && r.plan == plan && r.target == target) return r.expected;
    ADD_FAILURE() << "no risk reference";
    return NAN;
}

// The kernels are accurate to a few units in the 13th digit or better.
void expect_close(double actual, double expected, double relative, std::string const& what) {
    EXPECT_LE(std::fabs(actual - expected), relative * std::fabs(expected) + 1e-300)
        << what << ": got " << actual << ", expected " << expected;
}

// ---- A JSON reader: enough of RFC 8259 to validate and walk the output ------

struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    bool boolean = false;
    std::string string;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;
    Json const* get(std::string const& key) const {
        for (auto const& m : members)
            if (m.first == key) return &m.second;
        return nullptr;
    }
};

class JsonReader {
public:
    explicit JsonReader(std::string const& text) : s_(text) {}
    bool read(Json& out, std::string* error) {
        if (!value(out) || (skip(), pos_ != s_.size())) {
            *error = "malformed JSON near offset " + std::to_string(pos_);
            return false;
        }
        return true;
    }

private:
    void skip() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
            ++pos_;
    }
    bool literal(char const* word) {
        const std::size_t n = std::char_traits<char>::length(word);
        if (s_.compare(pos_, n, word) != 0) return false;
        pos_ += n;
        return true;
    }
    bool string(std::string& out) {
        if (pos_ >= s_.size() || s_[pos_] != '"') return false;
        ++pos_;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            const unsigned char c = s_[pos_];
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++pos_ >= s_.size()) return false;
                const char e = s_[pos_];
                if (e == 'u') {
                    if (pos_ + 4 >= s_.size()) return false;
                    for (int i = 1; i <= 4; ++i)
                        if (!std::isxdigit(static_cast<unsigned char>(s_[pos_ + i]))) return false;
                    out += '?';
                    pos_ += 4;
                } else if (std::string("\"\\/bfnrt").find(e) != std::string::npos) {
                    out += e;
                } else {
                    return false;
                }
            } else {
                out += static_cast<char>(c);
            }
            ++pos_;
        }
        if (pos_ >= s_.size()) return false;
        ++pos_;
        return true;
    }
    bool number(double& out) {
        // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
        const std::size_t start = pos_;
        auto digits = [&] {
            const std::size_t from = pos_;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            return pos_ > from;
        };
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        if (pos_ < s_.size() && s_[pos_] == '0') {
            ++pos_;
        } else if (!digits()) {
            return false;
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (!digits()) return false;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (!digits()) return false;
        }
        out = std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr);
        return true;
    }
    bool value(Json& out) {
        skip();
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (c == '{') {
            out.kind = Json::Object;
            ++pos_;
            skip();
            if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
            for (;;) {
                skip();
                std::string key;
                if (!string(key)) return false;
                skip();
                if (pos_ >= s_.size() || s_[pos_++] != ':') return false;
                Json v;
                if (!value(v)) return false;
                out.members.emplace_back(key, std::move(v));
                skip();
                if (pos_ >= s_.size()) return false;
                if (s_[pos_] == ',') { ++pos_; continue; }
                if (s_[pos_] == '}') return ++pos_, true;
                return false;
            }
        }
        if (c == '[') {
            out.kind = Json::Array;
            ++pos_;
            skip();
            if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
            for (;;) {
                Json v;
                if (!value(v)) return false;
                out.items.push_back(std::move(v));
                skip();
                if (pos_ >= s_.size()) return false;
                if (s_[pos_] == ',') { ++pos_; continue; }
                if (s_[pos_] == ']') return ++pos_, true;
                return false;
            }
        }
        if (c == '"') return out.kind = Json::String, string(out.string);
        if (literal("true")) return out.kind = Json::Bool, out.boolean = true, true;
        if (literal("false")) return out.kind = Json::Bool, true;
        if (literal("null")) return out.kind = Json::Null, true;
        out.kind = Json::Number;
        return number(out.number);
    }

    std::string const& s_;
    std::size_t pos_ = 0;
};

// ---- An XML well-formedness check, with the elements it met ---------------

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string parent_id;  // id of the nearest enclosing element that has one
};

// Checks the XML 1.0 well-formedness rules the picture can break: one root,
// matched and nested tags, quoted and unique attributes, known entities,
// no '<' or bare '&' in text, no control byte but tab, LF and CR anywhere.
// Returns the elements in document order.
bool check_xml(std::string const& s, std::vector<XmlElement>* elements, std::string* error) {
    for (std::size_t k = 0; k < s.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", c);
            *error = std::string("a control byte ") + hex + " at offset " + std::to_string(k);
            return false;
        }
    }
    std::size_t i = 0;
    std::vector<std::pair<std::string, std::string>> open;  // name, id in force
    int roots = 0;
    auto fail = [&](std::string const& why) {
        *error = why + " at offset " + std::to_string(i);
        return false;
    };
    auto name_char = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
    };
    auto entity_ok = [&](std::size_t at) {
        static char const* const named[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
        for (char const* e : named)
            if (s.compare(at, std::char_traits<char>::length(e), e) == 0) return true;
        if (s.compare(at, 2, "&#") == 0) {
            std::size_t j = at + 2;
            const bool hex = j < s.size() && s[j] == 'x';
            if (hex) ++j;
            const std::size_t from = j;
            while (j < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[j]))
                                        : std::isdigit(static_cast<unsigned char>(s[j]))))
                ++j;
            return j > from && j < s.size() && s[j] == ';';
        }
        return false;
    };
    if (s.compare(0, 5, "<?xml") == 0) {
        i = s.find("?>");
        if (i == std::string::npos) return fail("unterminated declaration");
        i += 2;
    }
    while (i < s.size()) {
        if (s[i] != '<') {
            if (s[i] == '&' && !entity_ok(i)) return fail("bad entity");
            if (open.empty() && !std::isspace(static_cast<unsigned char>(s[i]))) return fail("text outside the root");
            ++i;
            continue;
        }
        if (s.compare(i, 4, "<!--") == 0) {
            const auto end = s.find("-->", i + 4);
            if (end == std::string::npos) return fail("unterminated comment");
            i = end + 3;
            continue;
        }
        if (s.compare(i, 2, "</") == 0) {
            std::size_t j = i + 2;
            while (j < s.size() && name_char(s[j])) ++j;
            const std::string name = s.substr(i + 2, j - i - 2);
            while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
            if (j >= s.size() || s[j] != '>') return fail("bad end tag");
            if (open.empty() || open.back().first != name) return fail("mismatched end tag </" + name + ">");
            open.pop_back();
            i = j + 1;
            continue;
        }
        // A start tag or an empty-element tag.
        std::size_t j = i + 1;
        while (j < s.size() && name_char(s[j])) ++j;
        XmlElement e;
        e.name = s.substr(i + 1, j - i - 1);
        if (e.name.empty()) return fail("bad tag");
        bool empty = false;
        for (;;) {
            const std::size_t before = j;
            while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
            if (j >= s.size()) return fail("unterminated tag");
            if (s[j] == '>') { ++j; break; }
            if (s.compare(j, 2, "/>") == 0) { j += 2; empty = true; break; }
            if (j == before) return fail("attributes must be separated by blanks");
            const std::size_t from = j;
            while (j < s.size() && name_char(s[j])) ++j;
            const std::string attribute = s.substr(from, j - from);
            if (attribute.empty() || j >= s.size() || s[j] != '=') return fail("bad attribute");
            ++j;
            if (j >= s.size() || (s[j] != '"' && s[j] != '\'')) return fail("unquoted attribute value");
            const char quote = s[j++];
            const std::size_t value_start = j;
            while (j < s.size() && s[j] != quote) {
                if (s[j] == '<') return fail("'<' in an attribute value");
                if (s[j] == '&' && !entity_ok(j)) return fail("bad entity in an attribute");
                ++j;
            }
            if (j >= s.size()) return fail("unterminated attribute value");
            if (e.attributes.count(attribute)) return fail("repeated attribute " + attribute);
            e.attributes[attribute] = s.substr(value_start, j - value_start);
            ++j;
        }
        if (open.empty() && ++roots > 1) return fail("a second root element");
        e.parent_id = open.empty() ? "" : open.back().second;
        const std::string id = e.attributes.count("id") ? e.attributes["id"] : e.parent_id;
        if (!empty) open.emplace_back(e.name, id);
        elements->push_back(std::move(e));
        i = j;
    }
    if (!open.empty()) return fail("unclosed element <" + open.back().first + ">");
    if (roots != 1) return fail("no root element");
    return true;
}

// Every picture a successful run wrote is well-formed XML: the file of each
// --svg FILE, and each <svg> element of the page of --html FILE. Run after
// every run_tool, so that no test writes a picture unchecked.
void expect_pictures_well_formed(std::vector<std::string> const& args, std::string const& cwd) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        const bool svg = args[i] == "--svg", html = args[i] == "--html";
        if ((!svg && !html) || args[i + 1] == "-" || args[i + 1].empty()) continue;
        const std::string path = args[i + 1][0] == '/' ? args[i + 1] : cwd + "/" + args[i + 1];
#ifndef _WIN32
        // Only a regular file (a symbolic link to one) is read back: never a
        // FIFO or a device the test made.
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
#endif
        const std::string text = read_file(path);
        if (text.empty()) continue;
        std::vector<std::string> pictures;
        if (svg) pictures.push_back(text);
        for (std::size_t at = 0; html && (at = text.find("<svg", at)) != std::string::npos;) {
            const std::size_t end = text.find("</svg>", at);
            if (end == std::string::npos) break;
            pictures.push_back(text.substr(at, end + 6 - at));
            at = end;
        }
        for (std::string const& picture : pictures) {
            std::vector<XmlElement> elements;
            std::string error;
            EXPECT_TRUE(check_xml(picture, &elements, &error)) << path << ": " << error;
        }
    }
}

std::vector<std::pair<double, double>> parse_points(std::string const& text) {
    std::vector<std::pair<double, double>> out;
    std::istringstream s(text);
    for (std::string pair; s >> pair;) {
        const auto comma = pair.find(',');
        out.emplace_back(to_double(pair.substr(0, comma)), to_double(pair.substr(comma + 1)));
    }
    return out;
}

double distance_to_polyline(double x, double y, std::vector<std::pair<double, double>> const& line) {
    double best = INFINITY;
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
        const auto [ax, ay] = line[k];
        const auto [bx, by] = line[k + 1];
        const double dx = bx - ax, dy = by - ay;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
    }
    return best;
}

// Reads a written plot: well-formed XML with an <svg> root. Returns its
// elements (empty after a failure).
std::vector<XmlElement> svg_elements(std::string const& path) {
    std::vector<XmlElement> elements;
    EXPECT_TRUE(file_exists(path)) << path;
    std::string error;
    if (!check_xml(read_file(path), &elements, &error)) {
        ADD_FAILURE() << path << ": " << error;
        return {};
    }
    EXPECT_FALSE(elements.empty());
    if (!elements.empty()) {
        EXPECT_EQ(elements.front().name, "svg");
    }
    return elements;
}

// The points of the polyline with the given id (empty when there is none).
std::vector<std::pair<double, double>> polyline_of(std::vector<XmlElement> const& elements, std::string const& id) {
    for (auto const& e : elements)
        if (e.attributes.count("id") && e.attributes.at("id") == id) return parse_points(e.attributes.at("points"));
    return {};
}

// The centre of the one circle of each marked point's group, which must lie
// on the curve.
std::vector<std::pair<double, double>> marks_on(std::vector<XmlElement> const& elements,
                                                std::vector<std::pair<double, double>> const& curve,
                                                std::vector<std::string> const& ids) {
    std::vector<std::pair<double, double>> centres;
    for (std::string const& id : ids) {
        int circles = 0;
        for (auto const& e : elements)
            if (e.parent_id == id && e.name == "circle") {
                ++circles;
                const double cx = to_double(e.attributes.at("cx")), cy = to_double(e.attributes.at("cy"));
                EXPECT_LT(distance_to_polyline(cx, cy, curve), 2.0) << id << " is not on the curve";
                centres.emplace_back(cx, cy);
            }
        EXPECT_EQ(circles, 1) << id;
    }
    return centres;
}

// Checks a written OC plot: a curve of many points, and both risk points
// marked on it (a circle each, lying on the curve) and labelled.
void expect_oc_svg(std::string const& path, std::string const& quality) {
    const auto elements = svg_elements(path);
    const auto curve = polyline_of(elements, "oc-curve");
    ASSERT_GE(curve.size(), 20u) << "the curve";
    marks_on(elements, curve, {"risk-point-95", "risk-point-10"});
    // The labels name the quality at each point; the title names the plan.
    const std::string svg = read_file(path);
    EXPECT_TRUE(contains(svg, ">" + quality + " = ")) << "point labels";
    EXPECT_TRUE(contains(svg, "producer's risk point"));
    EXPECT_TRUE(contains(svg, "consumer's risk point"));
    EXPECT_TRUE(contains(svg, "c1 = 1, r1 = 4, c2 = 4, n1 = 50, n2 = 100"));
}

// ---- CSV --------------------------------------------------------------------

std::vector<std::string> csv_fields(std::string const& line, char delimiter = ',') {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
            else if (c == '"') quoted = false;
            else fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == delimiter) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    EXPECT_FALSE(quoted) << "unbalanced quotes in " << line;
    return fields;
}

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
