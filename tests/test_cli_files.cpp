// End-to-end tests of the tool's file outputs (--svg, --html): what a write
// does to what is already at the path (a regular file and its mode and
// owner, a symbolic link and a chain of them, a FIFO, a device node, a
// directory, a link to the process's own standard output), "-" for standard
// output, empty file names, and no temporary left behind by a signal.
// Every node and link is made in the scratch directory, never in /dev.
#include "cli_harness.h"

#include <cstring>

#ifndef _WIN32
#include <poll.h>
#include <sys/inotify.h>
#include <sys/sysmacros.h>
#endif

namespace {

#ifndef _WIN32

bool skip_without_tool() { return TOOL.empty() || WINDOWS_TOOL; }

std::string fresh_dir(std::string const& name) {
    const std::string dir = scratch_dir() + "/" + name;
    std::filesystem::remove_all(dir);
    make_dir(dir);
    return dir;
}

struct stat stat_of(std::string const& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info;
}

// The files of a directory whose names hold ".tmp": temporaries of a write.
std::vector<std::string> temporaries_in(std::string const& dir) {
    std::vector<std::string> found;
    for (auto const& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (contains(name, ".tmp")) found.push_back(name);
    }
    return found;
}

// One command of each kind that writes a file, with the option that names it.
struct FileCommand {
    std::string words;   // the command, before its file option
    std::string option;  // --svg or --html
    std::string starts;  // how the written text begins
};
const std::vector<FileCommand> FILE_COMMANDS = {
    {"oc 1 4 4 50 100", "--svg", "<?xml"},
    {"compare 1,4,4,50,100 90,2", "--svg", "<?xml"},
    {"report 1 4 4 50 100", "--html", "<!DOCTYPE html>"},
};

ToolRun run_writing(FileCommand const& c, std::string const& path) {
    std::vector<std::string> args = words(c.words);
    args.push_back(c.option);
    args.push_back(path);
    return run_tool(args);
}

// A regular file is replaced whole, and keeps its mode (and, as root, its
// owner and group); a file that is not there yet gets the usual mode.
TEST(FileOutput, RegularFileKeepsModeAndOwner) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    const std::string dir = fresh_dir("regular");
    for (FileCommand const& c : FILE_COMMANDS) {
        const std::string path = dir + "/private";
        std::ofstream(path) << "old text that is longer than nothing";
        chmod(path.c_str(), 0600);
        const bool root = geteuid() == 0;
        if (root) {
            ASSERT_EQ(chown(path.c_str(), 12345, 23456), 0);
        }
        const ToolRun r = run_writing(c, path);
        ASSERT_EQ(r.exit_code, 0) << c.words << ": " << r.err;
        const struct stat info = stat_of(path);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << c.words;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << c.words << ": a private file stays private";
        if (root) {
            EXPECT_EQ(info.st_uid, 12345u) << c.words;
            EXPECT_EQ(info.st_gid, 23456u) << c.words;
        }
        EXPECT_EQ(read_file(path).rfind(c.starts, 0), 0u) << c.words;
        EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{}) << c.words;
        std::filesystem::remove(path);
    }
    // A new file: 0666 less the tool's umask (the test's, 022 or whatever it is).
    const mode_t mask = umask(022);
    umask(mask);
    const ToolRun r = run_writing(FILE_COMMANDS[0], dir + "/new.svg");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(stat_of(dir + "/new.svg").st_mode & 07777, 0666u & ~mask);
}

// A symbolic link is followed, through a chain too, relative and absolute:
// the file at its end is replaced, and the links stay links. A link that
// names no file yet makes that file.
TEST(FileOutput, SymbolicLinksAreFollowed) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    const std::string dir = fresh_dir("links");
    make_dir(dir + "/real");
    make_dir(dir + "/other");
    const std::string target = dir + "/real/plot.svg";
    std::ofstream(target) << "old";
    chmod(target.c_str(), 0640);
    ASSERT_EQ(symlink("real/plot.svg", (dir + "/one").c_str()), 0);        // relative
    ASSERT_EQ(symlink((dir + "/one").c_str(), (dir + "/other/two").c_str()), 0);  // absolute, to a link
    ASSERT_EQ(symlink("../other/two", (dir + "/real/three").c_str()), 0);   // relative, through a directory
    ASSERT_EQ(symlink("real/later.svg", (dir + "/dangling").c_str()), 0);
    for (std::string link : {"one", "other/two", "real/three"}) {
        std::ofstream(target) << "old";
        const ToolRun r = run_writing(FILE_COMMANDS[0], dir + "/" + link);
        ASSERT_EQ(r.exit_code, 0) << link << ": " << r.err;
        EXPECT_TRUE(S_ISLNK(stat_of(dir + "/" + link).st_mode)) << link << " stays a link";
        EXPECT_EQ(read_file(target).rfind("<?xml", 0), 0u) << link << ": the file at the end is written";
        EXPECT_EQ(stat_of(target).st_mode & 07777, 0640u) << link;
    }
    EXPECT_TRUE(S_ISLNK(stat_of(dir + "/one").st_mode));
    const ToolRun r = run_writing(FILE_COMMANDS[0], dir + "/dangling");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(S_ISLNK(stat_of(dir + "/dangling").st_mode));
    EXPECT_EQ(read_file(dir + "/real/later.svg").rfind("<?xml", 0), 0u);
    for (std::string sub : {"", "/real", "/other"})
        EXPECT_EQ(temporaries_in(dir + sub), std::vector<std::string>{}) << sub;

    // A loop of links is refused as the system refuses it.
    ASSERT_EQ(symlink("loop2", (dir + "/loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", (dir + "/loop2").c_str()), 0);
    const ToolRun loop = run_writing(FILE_COMMANDS[0], dir + "/loop1");
    EXPECT_EQ(loop.exit_code, 4);
    EXPECT_TRUE(contains(loop.err, "cannot write " + dir + "/loop1: Too many levels of symbolic links")) << loop.err;
}

// A FIFO is written, not replaced: its reader gets the text.
TEST(FileOutput, FifoIsWrittenDirectly) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    const std::string dir = fresh_dir("fifo");
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (FileCommand const& c : {FILE_COMMANDS[0], FILE_COMMANDS[1]}) {
        // The reader is there before the tool opens the FIFO (so that its
        // open does not wait) and reads once the tool is done; the plot is
        // well within a pipe's buffer.
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const ToolRun r = run_writing(c, fifo);
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
        close(reader);
        ASSERT_EQ(r.exit_code, 0) << c.words << ": " << r.err;
        EXPECT_TRUE(S_ISFIFO(stat_of(fifo).st_mode)) << c.words << ": the FIFO stays";
        EXPECT_EQ(got.rfind("<?xml", 0), 0u) << c.words << ": the reader gets the plot";
        EXPECT_TRUE(contains(got, "</svg>")) << c.words;
    }
    EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
}

// A character device (our own node with /dev/null's numbers, in the scratch
// directory) is written, not replaced.
TEST(FileOutput, CharacterDeviceIsWrittenDirectly) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    const std::string dir = fresh_dir("device");
    const std::string node = dir + "/null";
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (" << std::strerror(errno)
                     << "): making one needs root and a file system that allows devices";
    // A node on a file system mounted nodev cannot be opened: nothing to test there.
    const int probe = open(node.c_str(), O_WRONLY);
    if (probe < 0) GTEST_SKIP() << "the device node cannot be opened here (" << std::strerror(errno) << ")";
    close(probe);
    for (FileCommand const& c : FILE_COMMANDS) {
        const ToolRun r = run_writing(c, node);
        ASSERT_EQ(r.exit_code, 0) << c.words << ": " << r.err;
        const struct stat info = stat_of(node);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << c.words << ": the node stays a device";
        EXPECT_EQ(info.st_rdev, makedev(1, 3)) << c.words;
    }
    EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
}

// "-" is standard output, for every file option; so is a link to the
// process's own descriptor 1 (what /dev/stdout is), which stays a link, and
// whose text comes in order with the rest of standard output.
TEST(FileOutput, StandardOutput) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    const std::string dir = fresh_dir("stdout");
    const std::string link = dir + "/out";
    ASSERT_EQ(symlink("/proc/self/fd/1", link.c_str()), 0);
    for (FileCommand const& c : FILE_COMMANDS) {
        for (std::string const& path : {std::string("-"), link}) {
            const ToolRun r = run_writing(c, path);
            ASSERT_EQ(r.exit_code, 0) << c.words << " " << path << ": " << r.err;
            EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << c.words << " " << path << ": the text comes first";
            EXPECT_TRUE(contains(r.out, c.option == "--svg" ? "</svg>" : "</html>")) << c.words << " " << path;
            EXPECT_FALSE(file_exists(scratch_dir() + "/-")) << c.words;
        }
        EXPECT_TRUE(S_ISLNK(stat_of(link).st_mode)) << c.words << ": the link stays";
    }
    // The table form says where the plot went; a JSON summary keeps the name.
    EXPECT_TRUE(contains(run_tool(words("oc 1 4 4 50 100 --svg -")).out, "Plot written to standard output"));
    EXPECT_TRUE(contains(run_tool(words("report 1 4 4 50 100 --html -")).out, "written to standard output"));
    EXPECT_TRUE(contains(run_tool(words("oc 1 4 4 50 100 --json --svg -")).out, "\"svg\": \"-\""));
    // The text before a write through the link stays in front of it: the
    // link is not opened anew at offset 0 over it.
    const std::string redirected = dir + "/redirected.txt";
    const ToolRun r = run_tool(words("oc 1 4 4 50 100 --csv --svg " + link), "", "", redirected);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string text = read_file(redirected);
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_TRUE(contains(text, "</svg>\n") && contains(text, "pa")) << "the plot, then the CSV table";
    EXPECT_TRUE(S_ISREG(stat_of(redirected).st_mode));
}

// An empty file name is a usage error, never a silent no-op or the default;
// a directory is refused with the I/O exit code.
TEST(FileOutput, EmptyNamesAndDirectories) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    const std::string dir = fresh_dir("names");
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    };
    std::vector<Case> cases = {
        {{"oc", "1", "4", "4", "50", "100", "--svg", ""}, 1, "--svg needs a file name (or - for standard output)"},
        {{"oc", "1", "4", "4", "50", "100", "--svg="}, 1, "--svg needs a file name (or - for standard output)"},
        {{"compare", "1,4,4,50,100", "--svg", ""}, 1, "--svg needs a file name (or - for standard output)"},
        {{"report", "1", "4", "4", "50", "100", "--html", ""}, 1, "--html needs a file name (or - for standard output)"},
        {{"--module=", "info"}, 1, "option --module needs a path, not an empty one"},
        {{"--module", "", "1", "4", "4", "50", "100", "0.02"}, 1, "option --module needs a path, not an empty one"},
        {{"batch", ""}, 1, "batch needs a file name (or - for standard input), not an empty one"},
    };
    for (FileCommand const& c : FILE_COMMANDS) {
        std::vector<std::string> args = words(c.words);
        args.push_back(c.option);
        args.push_back(dir);
        cases.push_back({args, 4, "cannot write " + dir + ": Is a directory"});
    }
    for (Case const& c : cases) {
        const ToolRun r = run_tool(c.args, "", dir);
        EXPECT_EQ(r.exit_code, c.exit_code) << ::testing::PrintToString(c.args) << ": " << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << ::testing::PrintToString(c.args) << ": " << r.err;
        EXPECT_EQ(r.out, "") << ::testing::PrintToString(c.args);
    }
    EXPECT_FALSE(file_exists(dir + "/oc.svg")) << "an empty name does not fall back on the default plot";
    EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
}

// SIGTERM or SIGINT while the page is being written: the temporary is
// removed, the target is untouched (or, past the rename, the whole new
// page), and the tool still dies of the signal.
// The signal is sent the moment the temporary appears (inotify), while the
// 18 MB page is still going into it; a run that finished first is tried
// again.
TEST(FileOutput, SignalDuringWriteLeavesNoTemporary) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    for (int signal_number : {SIGTERM, SIGINT}) {
        const std::string dir = fresh_dir("signal" + std::to_string(signal_number));
        const std::string target = dir + "/report.html";
        std::ofstream(target) << "the old page";
        int caught = 0;
        for (int attempt = 0; attempt < 10 && caught < 2; ++attempt) {
            const int watch = inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
            std::vector<std::string> command;
            {
                std::istringstream launcher(LAUNCHER);
                for (std::string w; launcher >> w;) command.push_back(w);
            }
            command.push_back(TOOL);
            for (std::string const& w : words("report 1 4 4 50 100 --points 100000 --html " + target))
                command.push_back(w);
            std::vector<char*> argv;
            for (auto const& a : command) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                // The signals as a terminal's foreground job has them, even
                // when this test runs with SIGINT ignored (in the background).
                signal(SIGINT, SIG_DFL);
                signal(SIGTERM, SIG_DFL);
                const int quiet = open("/dev/null", O_WRONLY);
                dup2(quiet, 1);
                execvp(argv[0], argv.data());
                _exit(127);
            }
            bool created = false;
            alignas(inotify_event) char events[4096];
            while (!created) {
                pollfd ready{watch, POLLIN, 0};
                if (poll(&ready, 1, 60000) != 1) break;  // the tool ended (or failed) without writing
                const ssize_t n = read(watch, events, sizeof events);
                if (n <= 0) break;
                for (char* at = events; at < events + n;) {
                    auto const* e = reinterpret_cast<inotify_event const*>(at);
                    if (e->len > 0 && contains(e->name, ".tmp")) created = true;
                    at += sizeof(inotify_event) + e->len;
                }
            }
            if (created) kill(pid, signal_number);
            close(watch);
            int status = 0;
            waitpid(pid, &status, 0);
            if (WIFSIGNALED(status)) {
                EXPECT_EQ(WTERMSIG(status), signal_number) << "the tool dies of the signal it got";
                ++caught;
                EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{}) << "signal " << signal_number;
                // On a busy machine the signal can land after the rename, when
                // the whole new page is already in place: the target is then
                // the old page or the complete new one, never a part of it.
                const std::string page = read_file(target);
                const bool complete = page.size() > 8 && page.compare(page.size() - 8, 8, "</html>\n") == 0;
                EXPECT_TRUE(page == "the old page" || complete) << "a partial page of " << page.size() << " bytes";
                if (complete) std::ofstream(target) << "the old page";
            } else {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }
        }
        EXPECT_GT(caught, 0) << "signal " << signal_number << " never came during a write";
    }
}

#endif

}  // namespace
