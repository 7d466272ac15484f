// Running the built tool as a user runs it: arguments, standard input,
// working directory, where standard output goes; its exit code, output,
// messages and peak memory. The scratch directory of a test program.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

#include "cli_harness/output_text.h"
#include "cli_harness/xml_check.h"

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
// The tool's standard error without the instrumentation's own lines: in the
// gcov build every run of the tool merges its counts into one file at once
// (some of them as another user, who may read but not lock it), and libgcov
// reports a merge it could not make on standard error.
inline std::string without_instrumentation_lines(std::string const& err) {
#if TIRSOLEK_COVERAGE_BUILD
    std::string kept;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("libgcov profiling error:", 0) != 0) kept += line + "\n";
    if (!err.empty() && err.back() != '\n' && !kept.empty()) kept.pop_back();
    return kept;
#else
    return err;
#endif
}

struct RunOptions {
    std::string input;
    std::string cwd;
    std::string stdout_to;
    std::string input_path;
};
// tool: the executable to run, TOOL or a copy of it elsewhere.
ToolRun run_tool_with(std::vector<std::string> const& args, RunOptions const& options, std::string const& tool) {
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
    command.push_back(tool);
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
    r.err = without_instrumentation_lines(r.err);
    return r;
}

ToolRun run_tool_with(std::vector<std::string> const& args, RunOptions const& options) {
    return run_tool_with(args, options, TOOL);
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

}  // namespace

#pragma GCC diagnostic pop
