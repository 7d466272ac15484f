#include "cli/commands/verify_child.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <thread>

#if defined(_WIN32)
#include <windows.h>

#include <mutex>
#include <optional>

#include "cli/commands/machine.h"
#include "platform/wide_text.h"
#else
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#endif

#include "cli/io/output.h"
#include "text/numbers.h"

namespace cli {

namespace {


// ---- A table's result as bytes, from the child to the tool -----------------

class Writer {
public:
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>(v >> (8 * i)));
    }
    void number(double x) { u64(std::bit_cast<std::uint64_t>(x)); }
    void count(long long n) { u64(static_cast<std::uint64_t>(n)); }
    void text(std::string const& s) {
        u64(s.size());
        out_ += s;
    }
    std::string const& bytes() const { return out_; }

private:
    std::string out_;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    std::uint64_t u64() {
        if (in_.size() < 8) return fail();
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t{static_cast<unsigned char>(in_[i])} << (8 * i);
        in_.remove_prefix(8);
        return v;
    }
    char byte() {
        if (in_.empty()) return static_cast<char>(fail());
        const char c = in_[0];
        in_.remove_prefix(1);
        return c;
    }
    double number() { return std::bit_cast<double>(u64()); }
    int count() { return static_cast<int>(static_cast<long long>(u64())); }
    std::string text() {
        const std::uint64_t n = u64();
        if (n > in_.size()) return fail(), std::string();
        std::string s(in_.substr(0, n));
        in_.remove_prefix(n);
        return s;
    }
    bool complete() const { return ok_ && in_.empty(); }
    bool ok() const { return ok_; }
    bool at_end() const { return in_.empty(); }

private:
    std::uint64_t fail() {
        ok_ = false;
        in_ = {};
        return 0;
    }
    std::string_view in_;
    bool ok_ = true;
};

std::string encode(plans::TableResult const& r) {
    Writer w;
    w.text(r.sha256);
    w.count(r.rows);
    w.count(r.passed);
    w.number(r.worst_error);
    w.number(r.worst_bound);
    w.text(r.worst_row);
    w.count(r.failure_count);
    w.text(r.error);
    w.text(r.skipped);
    w.text(r.stopped);
    w.count(static_cast<long long>(r.failures.size()));
    for (plans::RowFailure const& f : r.failures) {
        w.count(f.line);
        w.text(f.row);
        w.text(f.quantity);
        w.text(f.expected);
        w.text(f.obtained);
        w.number(f.error);
        w.number(f.bound);
    }
    return w.bytes();
}

bool decode(std::string_view bytes, plans::TableResult* r) {
    Reader in(bytes);
    r->sha256 = in.text();
    r->rows = in.count();
    r->passed = in.count();
    r->worst_error = in.number();
    r->worst_bound = in.number();
    r->worst_row = in.text();
    r->failure_count = in.count();
    r->error = in.text();
    r->skipped = in.text();
    r->stopped = in.text();
    const int n = in.count();
    for (int i = 0; i < n && i <= static_cast<int>(plans::MAX_FAILURES_KEPT); ++i) {
        plans::RowFailure f;
        f.line = in.count();
        f.row = in.text();
        f.quantity = in.text();
        f.expected = in.text();
        f.obtained = in.text();
        f.error = in.number();
        f.bound = in.number();
        r->failures.push_back(std::move(f));
    }
    return in.complete();
}

// A table whose checks stopped: the row they were at (line 0: before the
// first) and why, as its one failure.
plans::TableResult stopped_table(std::size_t index, std::string const& why, int line, std::string const& row) {
    plans::TableResult r;
    r.table = plans::reference_tables()[index];
    r.stopped = why;
    plans::RowFailure f;
    f.line = line;
    f.row = line > 0 ? row : "before its first row";
    f.quantity = "evaluation";
    f.expected = "a result";
    f.obtained = "none: the checks " + why;
    r.failures.push_back(f);
    r.failure_count = 1;
    return r;
}

std::string time_limit_text(double ms) {
    return "stopped after the time limit of " + text::shortest(ms) + " ms without a result";
}

using Clock = std::chrono::steady_clock;

}  // namespace

#if defined(_WIN32)

// ---- Windows: the tool started again for one table -------------------------
//
// The child is the tool itself, with the same words and TABLE_VARIABLE naming
// the table in its environment. It writes messages to its standard output:
// 'S' once it runs, 'R' with the line and the row as each row begins, 'E'
// with the table's result. The time limit runs from the first message, so
// that a slow start (wine) does not count against the table.

namespace {

constexpr char TABLE_VARIABLE[] = "TIRSOLEK_VERIFY_TABLE";
// How long a child may take to start at all.
constexpr auto START_LIMIT = std::chrono::seconds(60);

std::wstring quoted_argument(std::wstring const& a) {
    if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) return a;
    std::wstring q = L"\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < a.size() && a[i] == L'\\') ++i, ++backslashes;
        if (i == a.size()) {
            q.append(backslashes * 2, L'\\');
            break;
        }
        if (a[i] == L'"')
            q.append(backslashes * 2 + 1, L'\\');
        else
            q.append(backslashes, L'\\');
        q.push_back(a[i]);
    }
    q.push_back(L'"');
    return q;
}

void send(char kind, std::string const& payload) {
    const std::string message = std::string(1, kind) + payload;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::size_t done = 0;
    while (done < message.size()) {
        DWORD wrote = 0;
        if (!WriteFile(out, message.data() + done, static_cast<DWORD>(message.size() - done), &wrote, nullptr) ||
            wrote == 0)
            return;
        done += wrote;
    }
}

std::string exception_text(DWORD code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    const char* name = code == 0xC0000005   ? " (access violation)"
                       : code == 0xC00000FD ? " (stack overflow)"
                       : code == 0xC000001D ? " (illegal instruction)"
                       : code == 0xC0000094 ? " (integer division by zero)"
                                            : "";
    return std::string("exception ") + hex + name;
}

}  // namespace

int table_to_serve() {
    char value[16];
    const DWORD n = GetEnvironmentVariableA(TABLE_VARIABLE, value, sizeof value);
    if (n == 0 || n >= sizeof value) return -1;
    char* end = nullptr;
    const long index = std::strtol(value, &end, 10);
    return end != value && *end == '\0' && index >= 0 &&
                   static_cast<std::size_t>(index) < plans::reference_tables().size()
               ? static_cast<int>(index)
               : -1;
}

int serve_table(answers::ModuleSource& source, plans::VerifyRequest const& request, std::size_t index) {
    // A crash ends the child at once, with its exception code: no error
    // report dialog holds it open until the time limit.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    send('S', "");
    plans::VerifyRequest q = request;
    q.on_row = [](int line, std::string const& row) {
        Writer w;
        w.count(line);
        w.text(row);
        send('R', w.bytes());
    };
    Writer w;
    w.text(encode(plans::verify_table(source, q, index)));
    send('E', w.bytes());
    return EXIT_SUCCESS;
}

plans::TableResult check_table_apart(answers::ModuleSource& source, plans::VerifyRequest const& request,
                                     std::size_t index, double time_limit_ms,
                                     std::vector<std::string> const& command_line) {
    const std::string exe = executable_path();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (exe.empty() || !CreatePipe(&read_end, &write_end, &inherit, 0))
        return plans::verify_table(source, request, index);  // no child to be had: checked here
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    std::wstring words = quoted_argument(wide_from_utf8(exe));
    for (std::string const& w : command_line) words += L" " + quoted_argument(wide_from_utf8(w));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = INVALID_HANDLE_VALUE;
    start.hStdOutput = write_end;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    const std::wstring variable = wide_from_utf8(TABLE_VARIABLE);
    SetEnvironmentVariableW(variable.c_str(), std::to_wstring(index).c_str());
    standard_output().flush();
    std::fflush(nullptr);
    const BOOL started = CreateProcessW(nullptr, words.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &start, &child);
    SetEnvironmentVariableW(variable.c_str(), nullptr);
    CloseHandle(write_end);
    if (!started) {
        CloseHandle(read_end);
        return plans::verify_table(source, request, index);
    }

    std::mutex mutex;
    std::string bytes;
    std::thread reader([&] {
        char buffer[1 << 16];
        DWORD got = 0;
        while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            const std::lock_guard<std::mutex> lock(mutex);
            bytes.append(buffer, got);
        }
    });
    const auto spawned = Clock::now();
    std::optional<Clock::time_point> deadline;
    bool in_time = true;
    for (;;) {
        const DWORD waited = WaitForSingleObject(child.hProcess, 5);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!deadline && !bytes.empty())
                deadline = std::chrono::time_point_cast<Clock::duration>(
                    Clock::now() + std::chrono::duration<double, std::milli>(time_limit_ms));
        }
        if (waited != WAIT_TIMEOUT) break;
        if (Clock::now() >= (deadline ? *deadline : spawned + START_LIMIT)) {
            TerminateProcess(child.hProcess, 1);
            WaitForSingleObject(child.hProcess, INFINITE);
            in_time = false;
            break;
        }
    }
    reader.join();
    CloseHandle(read_end);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);

    // The messages: the last row begun, and the result.
    int line = 0;
    std::string row, result;
    bool have_result = false;
    Reader in(bytes);
    while (in.ok() && !in.at_end()) {
        const char kind = in.byte();
        if (kind == 'S') continue;
        if (kind == 'R') {
            const int l = in.count();
            std::string r = in.text();
            if (in.ok()) line = l, row = std::move(r);
        } else if (kind == 'E') {
            result = in.text();
            have_result = in.ok();
        } else {
            break;
        }
    }
    plans::TableResult r;
    r.table = plans::reference_tables()[index];
    if (in_time && code == 0 && have_result && decode(result, &r)) return r;
    const std::string why = !in_time            ? time_limit_text(time_limit_ms)
                            : code >= 0xC0000000 ? "ended by " + exception_text(code)
                                                 : "ended without a result (exit status " + std::to_string(code) + ")";
    return stopped_table(index, why, line, row);
}

#else

// ---- Linux: a forked child for each table ---------------------------------

namespace {

// The row the child is at, in memory the tool shares with it, so that it
// stays readable after the child is gone.
struct Progress {
    int line = 0;
    std::size_t row_size = 0;
    char row[512] = {};
};

bool write_all(int fd, std::string const& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}


// The child's result bytes until it closes its end; false when the time
// ran out first.
bool read_until(int fd, Clock::time_point deadline, std::string* bytes) {
    char buffer[1 << 16];
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return false;
        if (ready < 0) return true;  // the pipe cannot be watched: what came so far is judged
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        bytes->append(buffer, static_cast<std::size_t>(n));
    }
}

// The child's end: its status, or false when it still runs at the deadline.
bool wait_until(pid_t pid, Clock::time_point deadline, int* status) {
    for (;;) {
        const pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) {
            *status = 0;
            return true;
        }
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void stop(pid_t pid, int* status) {
    kill(pid, SIGKILL);
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

std::string signal_text(int signal) {
    char const* name = strsignal(signal);
    return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
}



}  // namespace

int table_to_serve() { return -1; }

int serve_table(answers::ModuleSource&, plans::VerifyRequest const&, std::size_t) { return EXIT_FAILURE; }

plans::TableResult check_table_apart(answers::ModuleSource& source, plans::VerifyRequest const& request,
                                     std::size_t index, double time_limit_ms, std::vector<std::string> const&) {
    void* shared = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int ends[2] = {-1, -1};
    if (shared == MAP_FAILED || pipe(ends) != 0) {
        if (shared != MAP_FAILED) munmap(shared, sizeof(Progress));
        return plans::verify_table(source, request, index);  // no child to be had: checked here
    }
    auto* progress = new (shared) Progress;
    // Nothing the tool buffered may be written twice.
    standard_output().flush();
    std::fflush(nullptr);
    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        plans::VerifyRequest q = request;
        q.on_row = [progress](int line, std::string const& row) {
            progress->row_size = std::min(row.size(), sizeof progress->row);
            std::memcpy(progress->row, row.data(), progress->row_size);
            progress->line = line;
        };
        const bool sent = write_all(ends[1], encode(plans::verify_table(source, q, index)));
        close(ends[1]);
        // exit, not _exit: an instrumented module writes its counts at exit.
        std::exit(sent ? 0 : 1);
    }
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        munmap(shared, sizeof(Progress));
        return plans::verify_table(source, request, index);
    }

    const auto deadline = started + std::chrono::duration<double, std::milli>(time_limit_ms);
    const auto limit = std::chrono::time_point_cast<Clock::duration>(deadline);
    std::string bytes;
    int status = 0;
    bool in_time = read_until(ends[0], limit, &bytes) && wait_until(pid, limit, &status);
    close(ends[0]);
    if (!in_time) stop(pid, &status);

    plans::TableResult r;
    r.table = plans::reference_tables()[index];
    if (in_time && WIFEXITED(status) && WEXITSTATUS(status) == 0 && decode(bytes, &r)) {
        munmap(shared, sizeof(Progress));
        return r;
    }
    const std::string why = !in_time            ? time_limit_text(time_limit_ms)
                            : WIFSIGNALED(status) ? "ended by " + signal_text(WTERMSIG(status))
                                                  : "ended without a result (exit status " +
                                                        std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status) + ")";
    r = stopped_table(index, why, progress->line, std::string(progress->row, progress->row_size));
    munmap(shared, sizeof(Progress));
    return r;
}


#endif

}  // namespace cli
