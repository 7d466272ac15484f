/*
 * Evaluates the module's routine over columns of arguments, on one thread or several. evaluate
 * cuts the rows into chunks that the threads draw from a shared counter; evaluate_rows then makes
 * one call per row through source_ and writes value, status and position at that row's own index,
 * so no two threads write the same element. refusal repeats a single call to put its outcome into
 * words. All of them work on source_, which open loads first.
 */
#include "python/src/session.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "numeric/host_values.h"

namespace tirsolek_python {

bool Session::open(std::string const& path, std::string* error) { return source_.open(path, error); }

void Session::evaluate_rows(Columns const& columns, Outcomes const& out, std::size_t begin, std::size_t end) const {
    double values[plans::MAX_ARGS];
    const int count = columns.count;
    const double not_a_value = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = begin; i < end; ++i) {
        for (int k = 0; k < count; ++k) values[k] = columns.columns[k][i];
        const FrameCall c = source_.call(values, count);
        // A raised exception wins over the status. A marked argument counts only with
        // STATUS_INVALID_ARGUMENT: marked = 2 gives position 2 there, but REFUSED_UNNAMED with
        // another failing status.
        std::int8_t position = 0;
        if (c.raised)
            position = RAISED;
        else if (c.status != STATUS_OK)
            position = c.status == STATUS_INVALID_ARGUMENT && c.marked > 0 ? static_cast<std::int8_t>(c.marked)
                                                                            : REFUSED_UNNAMED;
        out.value[i] = position == 0 ? c.value : not_a_value;
        out.status[i] = c.status;
        out.position[i] = position;
    }
}

void Session::evaluate(Columns const& columns, Outcomes const& out, int threads) {
    // Rounded up: 20000 rows make 3 chunks, the last one short. No rows make 0 chunks, hence 0
    // workers and an empty loop.
    const std::size_t chunks = (columns.n + CHUNK_ROWS - 1) / CHUNK_ROWS;
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), chunks);
    if (workers <= 1) {
        evaluate_rows(columns, out, 0, columns.n);
        return;
    }
    // Chunks handed out in order to whichever thread is free, as the
    // tool's batch hands out its blocks.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // Relaxed order is enough, since the counter only has to give out each index once; the
        // joins below make the results visible to the caller.
        for (std::size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;)
            evaluate_rows(columns, out, c * CHUNK_ROWS, std::min(columns.n, (c + 1) * CHUNK_ROWS));
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (...) {
            break;  // no more threads to be had: the ones running share the chunks
        }
    }
    // The calling thread works too, so every chunk gets done even if no thread could be started.
    work();
    for (std::thread& t : pool) t.join();
}

std::string Session::refusal(std::vector<double> const& args, bool with_status) {
    const plans::Outcome o = source_.evaluate(args);
    if (o.ok()) return {};
    return with_status ? plans::describe(o) : plans::refusal_text(o);
}

}  // namespace tirsolek_python
