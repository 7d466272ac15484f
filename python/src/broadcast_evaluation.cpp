#include "python/src/broadcast_evaluation.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "numeric/host_values.h"
#include "python/src/session.h"

namespace py = pybind11;

namespace tirsolek_python {
namespace {

// Rows a thread gathers, evaluates and writes at a time: its buffers hold
// MAX_ARGS + 1 doubles, a status and a position for each.
constexpr std::size_t PIECE_ROWS = 1024;
// The dimensions an operand may have (numpy's own limit).
constexpr int MAX_DIMS = 64;
// How often the main thread looks for a signal while it evaluates.
constexpr auto SIGNAL_INTERVAL = std::chrono::milliseconds(20);

// One array's place in the broadcast: its data and its byte stride along
// each dimension of the shape (0 where it is broadcast).
struct Operand {
    char* data = nullptr;
    std::array<std::ptrdiff_t, MAX_DIMS> stride{};
};

struct Layout {
    int ndim = 0;
    std::array<std::size_t, MAX_DIMS> shape{};
    std::size_t size = 1;
};

// Walks the elements of a shape in C order from a flat index, keeping each
// operand's pointer.
class Walk {
public:
    Walk(Layout const& layout, Operand const* operands, int count, std::size_t begin)
        : layout_(layout), operands_(operands), count_(count) {
        std::size_t rest = begin;
        for (int d = layout.ndim - 1; d >= 0; --d) {
            index_[d] = rest % layout.shape[d];
            rest /= layout.shape[d];
        }
        for (int k = 0; k < count; ++k) {
            char* p = operands[k].data;
            for (int d = 0; d < layout.ndim; ++d) p += static_cast<std::ptrdiff_t>(index_[d]) * operands[k].stride[d];
            at_[k] = p;
        }
    }
    char* at(int k) const { return at_[k]; }
    void next() {
        for (int d = layout_.ndim - 1; d >= 0; --d) {
            for (int k = 0; k < count_; ++k) at_[k] += operands_[k].stride[d];
            if (++index_[d] < layout_.shape[d]) return;
            for (int k = 0; k < count_; ++k)
                at_[k] -= static_cast<std::ptrdiff_t>(layout_.shape[d]) * operands_[k].stride[d];
            index_[d] = 0;
        }
    }

private:
    Layout const& layout_;
    Operand const* operands_;
    int count_;
    std::array<std::size_t, MAX_DIMS> index_{};
    std::array<char*, plans::MAX_ARGS + 2> at_{};
};

struct Job {
    Session* session = nullptr;
    Layout layout;
    Operand inputs[plans::MAX_ARGS];
    int count = 0;
    Operand outputs[2];  // the values; the statuses when asked
    int output_count = 1;
    std::size_t pieces = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> first_refused{SIZE_MAX};
};

void lower_to(std::atomic<std::size_t>& target, std::size_t value) {
    std::size_t seen = target.load(std::memory_order_relaxed);
    while (value < seen && !target.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

// Rows evaluated between two looks at whether the call is stopped.
constexpr std::size_t STEP_ROWS = 32;

// What a worker holds: its buffers and, for the watcher (the main thread's
// worker), when it last looked for a signal.
struct Worker {
    Job& job;
    bool watcher;
    bool interrupted = false;
    std::vector<double> buffer = std::vector<double>(static_cast<std::size_t>(plans::MAX_ARGS + 1) * PIECE_ROWS);
    std::vector<std::int32_t> status = std::vector<std::int32_t>(PIECE_ROWS);
    std::vector<std::int8_t> position = std::vector<std::int8_t>(PIECE_ROWS);
    std::chrono::steady_clock::time_point checked = std::chrono::steady_clock::now();

    // Whether the call is stopped. The watcher looks for signals every
    // SIGNAL_INTERVAL: a pending KeyboardInterrupt (or any error a signal
    // handler raises) stops every worker and is left set for the caller.
    bool stopped() {
        if (watcher) {
            const auto now = std::chrono::steady_clock::now();
            if (now - checked >= SIGNAL_INTERVAL) {
                checked = now;
                py::gil_scoped_acquire locked;
                if (PyErr_CheckSignals() != 0) {
                    interrupted = true;
                    job.stop.store(true, std::memory_order_relaxed);
                }
            }
        }
        return job.stop.load(std::memory_order_relaxed);
    }

    // Evaluates the piece of rows [begin, end): gathers the arguments (every
    // NaN read as the host's missing value), evaluates them as one column
    // each, STEP_ROWS at a time until stopped, and writes the outcomes where
    // they go. False when stopped.
    bool evaluate_piece(std::size_t begin, std::size_t end) {
        const std::size_t rows = end - begin;
        Columns columns;
        columns.count = job.count;
        columns.n = rows;
        for (int k = 0; k < job.count; ++k)
            columns.columns[k] = buffer.data() + static_cast<std::size_t>(k) * PIECE_ROWS;
        double* value = buffer.data() + static_cast<std::size_t>(plans::MAX_ARGS) * PIECE_ROWS;
        {
            Walk in(job.layout, job.inputs, job.count, begin);
            for (std::size_t i = 0; i < rows; ++i, in.next()) {
                for (int k = 0; k < job.count; ++k) {
                    double v;
                    std::memcpy(&v, in.at(k), sizeof v);
                    buffer[static_cast<std::size_t>(k) * PIECE_ROWS + i] = std::isnan(v) ? MISSING_VALUE : v;
                }
            }
        }
        for (std::size_t from = 0; from < rows; from += STEP_ROWS) {
            if (stopped()) return false;
            job.session->evaluate_rows(columns, {value, status.data(), position.data()}, from,
                                       std::min(rows, from + STEP_ROWS));
        }
        Walk out(job.layout, job.outputs, job.output_count, begin);
        for (std::size_t i = 0; i < rows; ++i, out.next()) {
            std::memcpy(out.at(0), &value[i], sizeof(double));
            if (job.output_count > 1) std::memcpy(out.at(1), &status[i], sizeof(std::int32_t));
        }
        for (std::size_t i = 0; i < rows; ++i)
            if (position[i] != 0) {
                lower_to(job.first_refused, begin + i);
                break;
            }
        return true;
    }

    // Takes pieces until none is left or the call is stopped.
    void run() {
        for (std::size_t piece; (piece = job.next.fetch_add(1, std::memory_order_relaxed)) < job.pieces;) {
            const std::size_t begin = piece * PIECE_ROWS;
            if (!evaluate_piece(begin, std::min(job.layout.size, begin + PIECE_ROWS))) return;
        }
    }
};

bool on_main_thread() {
    static const unsigned long main_thread =
        py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    return PyThread_get_thread_ident() == main_thread;
}

Operand operand_of(py::array const& a, Layout const& layout, char const* what) {
    Operand o;
    o.data = static_cast<char*>(const_cast<void*>(a.data()));
    const int nd = static_cast<int>(a.ndim());
    if (nd > layout.ndim) throw py::value_error(std::string(what) + " has more dimensions than the broadcast shape");
    for (int d = 0; d < nd; ++d) {
        const int to = layout.ndim - nd + d;
        const auto extent = static_cast<std::size_t>(a.shape(d));
        if (extent == layout.shape[to])
            o.stride[to] = extent == 1 ? 0 : a.strides(d);
        else if (extent == 1)
            o.stride[to] = 0;
        else
            throw py::value_error(std::string(what) + " does not broadcast to the shape");
    }
    return o;
}

py::tuple evaluate_broadcast(Session& session, py::list arrays, std::vector<py::ssize_t> const& shape,
                             py::object out, bool with_status, int threads) {
    const int count = static_cast<int>(arrays.size());
    if (count < session.min_args() || count > session.max_args() || count > plans::MAX_ARGS)
        throw py::value_error("PROBACC2 takes " + std::to_string(session.min_args()) + " to " +
                              std::to_string(session.max_args()) + " arguments, not " + std::to_string(count));
    if (threads < 1) throw py::value_error("threads must be at least 1");
    if (shape.size() > static_cast<std::size_t>(MAX_DIMS)) throw py::value_error("too many dimensions");
    Job job;
    job.session = &session;
    job.count = count;
    job.layout.ndim = static_cast<int>(shape.size());
    for (std::size_t d = 0; d < shape.size(); ++d) {
        if (shape[d] < 0) throw py::value_error("a negative extent");
        job.layout.shape[d] = static_cast<std::size_t>(shape[d]);
        job.layout.size *= job.layout.shape[d];
    }
    std::vector<py::array> held;  // keeps the arrays alive while the lock is released
    for (int k = 0; k < count; ++k) {
        py::handle item = arrays[static_cast<std::size_t>(k)];
        if (!py::array_t<double>::check_(item)) throw py::type_error("arguments must be float64 arrays");
        held.push_back(py::reinterpret_borrow<py::array>(item));
        job.inputs[k] = operand_of(held.back(), job.layout, "an argument");
    }
    py::array value;
    if (out.is_none()) {
        value = py::array_t<double>(shape);
    } else {
        if (!py::array_t<double>::check_(out)) throw py::type_error("out must be a float64 array");
        value = py::reinterpret_borrow<py::array>(out);
        if (!value.writeable()) throw py::value_error("out is read-only");
        if (static_cast<std::size_t>(value.ndim()) != shape.size() ||
            !std::equal(shape.begin(), shape.end(), value.shape()))
            throw py::value_error("out has the shape " + py::repr(value.attr("shape")).cast<std::string>() +
                                  ", not the arguments' broadcast shape " +
                                  py::repr(py::tuple(py::cast(shape))).cast<std::string>());
    }
    job.outputs[0] = operand_of(value, job.layout, "out");
    py::object status = py::none();
    if (with_status) {
        py::array_t<std::int32_t> s(shape);
        job.outputs[1] = operand_of(s, job.layout, "status");
        job.output_count = 2;
        status = s;
    }
    job.pieces = (job.layout.size + PIECE_ROWS - 1) / PIECE_ROWS;
    const std::size_t chunks = (job.layout.size + CHUNK_ROWS - 1) / CHUNK_ROWS;
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(threads), std::max<std::size_t>(chunks, 1));
    const bool watcher = on_main_thread();
    bool interrupted = false;
    {
        py::gil_scoped_release unlocked;
        std::vector<std::thread> pool;
        pool.reserve(workers - 1);
        for (std::size_t t = 1; t < workers; ++t) {
            try {
                pool.emplace_back([&job] { Worker{job, false}.run(); });
            } catch (...) {
                break;  // no more threads to be had: the ones running share the pieces
            }
        }
        Worker caller{job, watcher};
        caller.run();
        interrupted = caller.interrupted;
        for (std::thread& t : pool) t.join();
    }
    if (interrupted) throw py::error_already_set();
    const std::size_t first = job.first_refused.load();
    return py::make_tuple(value, status, first == SIZE_MAX ? py::ssize_t{-1} : static_cast<py::ssize_t>(first));
}

}  // namespace

void add_broadcast_binding(py::class_<Session>& session) {
    session.def("evaluate_broadcast", &evaluate_broadcast, py::arg("arrays"), py::arg("shape"), py::arg("out"),
                py::arg("with_status"), py::arg("threads"),
                "Evaluates PROBACC2 over float64 arrays broadcast to shape, in place: "
                "(value, status or None, first refused element in C order or -1)");
}

}  // namespace tirsolek_python
