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

#if !defined(_WIN32)
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <thread>
#endif

#include "cli/io/output.h"
#include "text/numbers.h"

namespace cli {

#if defined(_WIN32)

bool tables_run_in_child_processes() { return false; }

plans::TableResult check_table_apart(answers::ModuleSource& source, plans::VerifyRequest const& request,
                                     std::size_t index, double) {
    return plans::verify_table(source, request, index);
}

#else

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

using Clock = std::chrono::steady_clock;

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

std::string milliseconds_text(double ms) { return text::shortest(ms) + " ms"; }

}  // namespace

bool tables_run_in_child_processes() { return true; }

plans::TableResult check_table_apart(answers::ModuleSource& source, plans::VerifyRequest const& request,
                                     std::size_t index, double time_limit_ms) {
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
    r = plans::TableResult{};
    r.table = plans::reference_tables()[index];
    if (!in_time)
        r.stopped = "stopped after the time limit of " + milliseconds_text(time_limit_ms) + " without a result";
    else if (WIFSIGNALED(status))
        r.stopped = "ended by " + signal_text(WTERMSIG(status));
    else
        r.stopped = "ended without a result (exit status " +
                    std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status) + ")";
    plans::RowFailure f;
    f.line = progress->line;
    f.row = progress->line > 0 ? std::string(progress->row, progress->row_size) : "before its first row";
    f.quantity = "evaluation";
    f.expected = "a result";
    f.obtained = "none: the checks " + r.stopped;
    r.failures.push_back(f);
    r.failure_count = 1;
    munmap(shared, sizeof(Progress));
    return r;
}

#endif

}  // namespace cli
