// End-to-end tests of the tool's file outputs (--svg, --html): what a write
// does to what is already at the path (a regular file and its mode and
// owner, a symbolic link and a chain of them, a FIFO, a device node, a
// directory, a link to the process's own standard output), who may write
// what (a write-protected file, a read-only or sticky directory, as the
// shell's ">" has it), long names, "-" for standard output, empty file
// names, and no temporary left behind by a signal. Every node and link is
// made in the scratch directory, never in /dev. The Windows build's tool
// runs the tests of its own under wine (test_cli_files_wine).
#include "cli_harness.h"

#include <cstring>
#include <optional>

#ifndef _WIN32
#include <grp.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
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

// ---- Who may write what -------------------------------------------------------

// The user the permission tests run the tool as: the test's own, or nobody
// (65534) when the test runs as root, so that a file's and a directory's
// permissions bind as they bind a user.
uid_t caller_uid() { return geteuid() == 0 ? 65534 : geteuid(); }

// How a program is started by run_as: as which user, and with which limit
// on the size of a file it writes (RLIMIT_FSIZE; a write beyond it fails
// with EFBIG, SIGXFSZ being ignored).
struct RunAs {
    uid_t uid = 0;
    rlim_t file_size = RLIM_INFINITY;
};

// Runs command (words) in dir as the user of `as` (its own group, no
// supplementary groups), taken between fork and exec: no set-user-ID
// program. Exit code 125: the user could not be taken; 126: the program
// cannot be run by that user (a directory on its path closed to others).
ToolRun run_as(std::vector<std::string> const& command, std::string const& dir, RunAs const& as) {
    static int serial = 0;
    const std::string base = scratch_dir() + "/as" + std::to_string(++serial);
    std::ofstream(base + ".in").flush();
    std::vector<char*> argv;
    for (auto const& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open((base + ".in").c_str(), O_RDONLY);
        const int out = open((base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(125);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (as.file_size != RLIM_INFINITY) {
            const struct rlimit limit {as.file_size, as.file_size};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
            signal(SIGXFSZ, SIG_IGN);  // kept across exec: the write fails instead
        }
        if (as.uid != geteuid() && (setgroups(0, nullptr) != 0 || setgid(as.uid) != 0 || setuid(as.uid) != 0))
            _exit(125);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execvp(argv[0], argv.data());
        _exit(126);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ToolRun r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(base + ".out");
    r.err = without_instrumentation_lines(read_file(base + ".err"));
    return r;
}

std::vector<std::string> tool_command(std::vector<std::string> const& args) {
    std::vector<std::string> command = words(LAUNCHER);
    command.push_back(TOOL);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// The file system's immutable flag (chattr +i), which binds root too: on
// while the object lives, off again at its end, so that the scratch
// directory can be removed. ok is false where the file system has no such
// flag or the process may not set it.
struct Immutable {
    std::string path;
    bool ok = false;
    static bool set(std::string const& path, bool on) {
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }
    explicit Immutable(std::string p) : path(std::move(p)), ok(set(path, true)) {}
    ~Immutable() {
        if (ok) set(path, false);
    }
    Immutable(Immutable const&) = delete;
    Immutable& operator=(Immutable const&) = delete;
};

// A file with text, mode and owner.
void make_file(std::string const& path, std::string const& text, mode_t mode, uid_t owner) {
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Each case is set up twice, in fresh directories: once for the shell's
// ">" (printf new > PATH) and once for the tool, run as the same user; the
// tool writes what the shell writes, and refuses what it refuses, with exit
// code 4 and the reason. A file the tool writes is replaced, or where its
// directory takes no temporary or does not let it be replaced, written in
// place (the same inode), its mode and owner kept either way.
TEST(FileOutput, WritesWhatTheUserCouldWriteThroughTheShell) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    const bool root = geteuid() == 0;
    const uid_t caller = caller_uid();
    const uid_t other = 12345;
    // The scratch directory lets the caller through to the cases' own.
    if (root) {
        ASSERT_EQ(chmod(scratch_dir().c_str(), 0711), 0);
    }
    const std::string old = "old text\n";
    struct Case {
        std::string name;
        bool needs_root;  // another user's file, or root's own view
        bool as_root;     // run as root itself
        std::string file;  // the path written, below the case's directory d
        mode_t file_mode;  // 0: no file there yet
        uid_t file_owner;
        mode_t dir_mode;   // of d, set once the file is there
        bool immutable_file, immutable_dir;
        bool written;
        bool in_place;
        std::string message;  // after "cannot write PATH: " when not written
    };
    const std::vector<Case> cases = {
        {"a write-protected file", false, false, "d/f.svg", 0444, caller, 0755, false, false, false, false,
         "Permission denied"},
        {"a writable file in a read-only directory", false, false, "d/f.svg", 0644, caller, 0555, false, false, true,
         true, ""},
        {"a write-protected file in a read-only directory", false, false, "d/f.svg", 0444, caller, 0555, false, false,
         false, false, "Permission denied"},
        {"a new file in a read-only directory", false, false, "d/new.svg", 0, caller, 0555, false, false, false, false,
         "the directory DIR takes no new file: Permission denied"},
        {"another user's writable file in a sticky directory", true, false, "d/f.svg", 0666, other, 01777, false, false,
         true, true, ""},
        {"another user's write-protected file", true, false, "d/f.svg", 0644, other, 0777, false, false, false, false,
         "Permission denied"},
        {"root and a write-protected file", true, true, "d/f.svg", 0444, other, 0755, false, false, true, false, ""},
        {"root and an immutable file", true, true, "d/f.svg", 0644, 0, 0755, true, false, false, false,
         "Operation not permitted"},
        {"root and a writable file in an immutable directory", true, true, "d/f.svg", 0640, other, 0755, false, true,
         true, true, ""},
    };
    int run = 0;
    std::string unrunnable;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && !root) continue;  // a user cannot give a file away, nor act as root
        std::vector<ToolRun> results;
        std::string dir, target;
        struct stat before {};
        for (bool shell : {true, false}) {
            dir = fresh_dir("perm" + std::to_string(++run));
            make_dir(dir + "/d");
            const uid_t as = c.as_root ? 0 : caller;
            // A sticky directory is root's, as /tmp is: its owner could
            // replace any file in it.
            const uid_t dir_owner = (c.dir_mode & S_ISVTX) != 0 ? 0 : as;
            if (root) {
                ASSERT_EQ(chown(dir.c_str(), as, as), 0);
                ASSERT_EQ(chown((dir + "/d").c_str(), dir_owner, dir_owner), 0);
            }
            target = dir + "/" + c.file;
            if (c.file_mode != 0) make_file(target, old, c.file_mode, c.file_owner);
            ASSERT_EQ(chmod((dir + "/d").c_str(), c.dir_mode), 0);
            std::optional<Immutable> pinned_file, pinned_dir;
            if (c.immutable_file) pinned_file.emplace(target);
            if (c.immutable_dir) pinned_dir.emplace(dir + "/d");
            if ((pinned_file && !pinned_file->ok) || (pinned_dir && !pinned_dir->ok)) {
                std::printf("note: case '%s' not run: the file system here has no immutable flag (%s)\n",
                            c.name.c_str(), std::strerror(errno));
                break;
            }
            before = stat_of(target);
            const ToolRun r = shell ? run_as({"/bin/sh", "-c", "printf 'new\\n' > '" + target + "'"}, dir, {as})
                                    : run_as(tool_command({"oc", "1", "4", "4", "50", "100", "--svg", target}), dir, {as});
            if (!shell && r.exit_code == 126) {
                // root's own cases still run.
                unrunnable = "the tool " + TOOL + " cannot be run by user " + std::to_string(as) +
                             " (a directory on its path is closed to other users): its cases were not run";
                results.clear();
            } else {
                results.push_back(r);
            }
            pinned_file.reset();
            pinned_dir.reset();
            chmod((dir + "/d").c_str(), 0755);  // so that the directory can be removed
        }
        if (results.size() != 2) continue;
        ToolRun const& by_shell = results[0];
        ToolRun const& by_tool = results[1];
        EXPECT_EQ(by_shell.exit_code == 0, c.written) << "the shell's > " << (c.written ? "fails" : "writes")
                                                      << " here: " << by_shell.err;
        const struct stat after = stat_of(target);
        if (c.written) {
            EXPECT_EQ(by_tool.exit_code, 0) << by_tool.err;
            EXPECT_EQ(read_file(target).rfind("<?xml", 0), 0u);
            EXPECT_EQ(after.st_mode & 07777, c.file_mode) << "the mode stays";
            EXPECT_EQ(after.st_uid, c.file_owner) << "the owner stays";
            EXPECT_EQ(after.st_ino == before.st_ino, c.in_place) << (c.in_place ? "written in place" : "replaced");
        } else {
            EXPECT_EQ(by_tool.exit_code, 4) << by_tool.out;
            std::string message = c.message;
            if (const auto at = message.find("DIR"); at != std::string::npos) message.replace(at, 3, dir + "/d");
            EXPECT_TRUE(contains(by_tool.err, "cannot write " + target + ": " + message)) << by_tool.err;
            if (c.file_mode != 0) {
                EXPECT_EQ(read_file(target), old) << "the file is left as it was";
                EXPECT_EQ(after.st_ino, before.st_ino);
            } else {
                EXPECT_FALSE(file_exists(target));
            }
        }
        EXPECT_EQ(temporaries_in(dir + "/d"), std::vector<std::string>{});
    }
    if (!unrunnable.empty()) GTEST_SKIP() << unrunnable;
}

// A write in place that fails part way (here at a limit on the size of the
// files the user writes) puts the old text back and leaves the file its
// old length.
TEST(FileOutput, AFailedWriteInPlaceKeepsTheOldText) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    // A user's directory is read-only to its user; root's is immutable,
    // which binds root too.
    const bool root = geteuid() == 0;
    const std::string dir = fresh_dir("in-place");
    make_dir(dir + "/d");
    std::string old;
    for (int i = 0; old.size() < 3000; ++i) old += "line " + std::to_string(i) + " of the old text\n";
    const std::string target = dir + "/d/plot.svg";
    make_file(target, old, 0644, geteuid());
    std::optional<Immutable> pinned;
    if (root) {
        pinned.emplace(dir + "/d");
        if (!pinned->ok) GTEST_SKIP() << "the file system here has no immutable flag (" << std::strerror(errno) << ")";
    } else {
        ASSERT_EQ(chmod((dir + "/d").c_str(), 0555), 0);
    }
    // The plot is longer than the limit, the old text shorter.
    const ToolRun r = run_as(tool_command({"oc", "1", "4", "4", "50", "100", "--svg", target}), dir, {geteuid(), 4096});
    pinned.reset();
    chmod((dir + "/d").c_str(), 0755);
    EXPECT_EQ(r.exit_code, 4) << r.err;
    EXPECT_TRUE(contains(r.err, "cannot write " + target + ": File too large")) << r.err;
    EXPECT_EQ(read_file(target), old);
    EXPECT_EQ(temporaries_in(dir + "/d"), std::vector<std::string>{});
}

// Any name the directory takes can be written, new or replaced: the
// temporary's name does not grow with it. One byte more is the system's
// refusal.
TEST(FileOutput, NamesUpToTheLongestTheDirectoryTakes) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    const std::string dir = fresh_dir("long-names");
    const long longest = pathconf(dir.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 8);
    for (FileCommand const& c : FILE_COMMANDS) {
        const std::string name = std::string(static_cast<std::size_t>(longest) - 5, 'n') + ".file";
        for (int round : {1, 2}) {
            const ToolRun r = run_writing(c, dir + "/" + name);
            ASSERT_EQ(r.exit_code, 0) << c.words << " (round " << round << "): " << r.err;
            EXPECT_EQ(read_file(dir + "/" + name).rfind(c.starts, 0), 0u) << c.words;
        }
        std::filesystem::remove(dir + "/" + name);
        const ToolRun over = run_writing(c, dir + "/" + name + "x");
        EXPECT_EQ(over.exit_code, 4) << c.words;
        EXPECT_TRUE(contains(over.err, ": File name too long")) << over.err;
    }
    EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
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
// process's own descriptor 1 (what /dev/stdout is), which stays a link. The
// file stands there alone: the command's table or summary is left out, and
// a form asked for on standard output too (--json, --csv) is refused.
TEST(FileOutput, StandardOutput) {
    if (skip_without_tool()) GTEST_SKIP() << "no tool in this configuration";
    const std::string dir = fresh_dir("stdout");
    const std::string link = dir + "/out";
    ASSERT_EQ(symlink("/proc/self/fd/1", link.c_str()), 0);
    for (FileCommand const& c : FILE_COMMANDS) {
        const std::string ends = c.option == "--svg" ? "</svg>\n" : "</html>\n";
        for (std::string const& path : {std::string("-"), link}) {
            const ToolRun r = run_writing(c, path);
            ASSERT_EQ(r.exit_code, 0) << c.words << " " << path << ": " << r.err;
            EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << c.words << " " << path << ": the text comes first";
            ASSERT_GE(r.out.size(), ends.size());
            EXPECT_EQ(r.out.substr(r.out.size() - ends.size()), ends) << c.words << " " << path << ": and nothing after it";
            EXPECT_EQ(r.err, "") << c.words << " " << path;
            EXPECT_FALSE(file_exists(scratch_dir() + "/-")) << c.words;
        }
        EXPECT_TRUE(S_ISLNK(stat_of(link).st_mode)) << c.words << ": the link stays";
    }
    EXPECT_EQ(run_tool(words("scheme --lot-size 1200 --aql 1.0 --svg -")).out.rfind("<?xml", 0), 0u);
    // A form that would go to standard output beside the file.
    const std::vector<std::pair<std::string, std::string>> both = {
        {"oc 1 4 4 50 100 --json --svg -", "--svg - and --json would both write to standard output"},
        {"oc 1 4 4 50 100 --csv --svg " + link, "--svg " + link + " and --csv would both write to standard output"},
        {"compare 1,4,4,50,100 90,2 --svg - --json", "--svg - and --json would both write to standard output"},
        {"report 1 4 4 50 100 --json --html -", "--html - and --json would both write to standard output"},
        {"scheme --lot-size 1200 --aql 1.0 --csv --svg -", "--svg - and --csv would both write to standard output"},
    };
    for (auto const& [args, message] : both) {
        const ToolRun r = run_tool(words(args));
        EXPECT_EQ(r.exit_code, 1) << args;
        EXPECT_TRUE(contains(r.err, message)) << args << ": " << r.err;
        EXPECT_EQ(r.out, "") << args;
    }
    // Through the link, standard output redirected to a file holds the plot
    // alone, and the file stays the shell's (not replaced).
    const std::string redirected = dir + "/redirected.txt";
    const ToolRun r = run_tool(words("oc 1 4 4 50 100 --svg " + link), "", "", redirected);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string text = read_file(redirected);
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_TRUE(text.size() > 7 && text.substr(text.size() - 7) == "</svg>\n") << "the plot alone";
    EXPECT_TRUE(S_ISREG(stat_of(redirected).st_mode));
    // The file standard output is redirected to, named as a file, is
    // standard output too: replaced, it would take the command's output
    // away with the old file.
    const std::string same = dir + "/same.svg";
    std::ofstream(same) << "old\n";
    const ino_t inode = stat_of(same).st_ino;
    const ToolRun to_same = run_tool(words("oc 1 4 4 50 100 --svg " + same), "", "", same);
    ASSERT_EQ(to_same.exit_code, 0) << to_same.err;
    const std::string plot = read_file(same);
    EXPECT_EQ(plot.rfind("<?xml", 0), 0u);
    EXPECT_TRUE(plot.size() > 7 && plot.substr(plot.size() - 7) == "</svg>\n") << "the plot alone";
    EXPECT_EQ(stat_of(same).st_ino, inode) << "the shell's file stays, not replaced";
    const ToolRun with_csv = run_tool(words("oc 1 4 4 50 100 --csv --svg " + same), "", "", same);
    EXPECT_EQ(with_csv.exit_code, 1);
    EXPECT_TRUE(contains(with_csv.err, "--svg " + same + " and --csv would both write to standard output"))
        << with_csv.err;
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

// The Windows build's tool (test_cli_files_wine): a device name (NUL in any
// case) is written directly, as /dev/null is elsewhere, and makes no file;
// the read-only attribute refuses a file as the shell's ">" refuses it (under
// wine, a file without write permission carries that attribute).
TEST(FileOutput, WindowsDeviceNamesAndTheReadOnlyAttribute) {
    if (!WINDOWS_TOOL) GTEST_SKIP() << "the Windows build's tool only, under wine (test_cli_files_wine)";
    const std::string dir = fresh_dir("windows");
    for (FileCommand const& c : FILE_COMMANDS)
        for (std::string name : {"NUL", "nul"}) {
            std::vector<std::string> args = words(c.words);
            args.insert(args.end(), {c.option, name});
            const ToolRun r = run_tool(args, "", dir);
            EXPECT_EQ(r.exit_code, 0) << c.words << " " << name << ": " << r.err;
            EXPECT_TRUE(std::filesystem::is_empty(dir)) << c.words << " " << name << ": no file made";
        }
    const std::string target = dir + "/plot.svg";
    std::ofstream(target) << "old";
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    const ToolRun r = run_tool(words("oc 1 4 4 50 100 --svg plot.svg"), "", dir);
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_TRUE(contains(r.err, "cannot write plot.svg: Permission denied: the file is read-only")) << r.err;
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(stat_of(target).st_mode & 07777, 0444u) << "the attribute stays";
    chmod(target.c_str(), 0644);
}

#endif

}  // namespace
