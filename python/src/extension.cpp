// _tirsolek: the compiled half of the Python package. A Session loads the
// module through the reference host and evaluates PROBACC2 over columns of
// float64 arguments with the interpreter lock released; the Python half
// (tirsolek/__init__.py) converts, broadcasts and reports.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/csv.h"
#include "numeric/host_values.h"
#include "plans/outcome.h"
#include "python/src/answers_bindings.h"
#include "python/src/broadcast_evaluation.h"
#include "python/src/plans_bindings.h"
#include "python/src/session.h"
#include "text/read_number.h"

namespace py = pybind11;
using tirsolek_python::Session;

namespace {

using Column = py::array_t<double, py::array::c_style>;

py::tuple evaluate(Session& session, py::list columns, int threads) {
    const int count = static_cast<int>(columns.size());
    if (count < session.min_args() || count > session.max_args() || count > plans::MAX_ARGS)
        throw py::value_error("PROBACC2 takes " + std::to_string(session.min_args()) + " to " +
                              std::to_string(session.max_args()) + " arguments, not " + std::to_string(count));
    if (threads < 1) throw py::value_error("threads must be at least 1");
    std::vector<Column> held;  // keeps the arrays alive while the lock is released
    tirsolek_python::Columns in;
    in.count = count;
    for (int k = 0; k < count; ++k) {
        py::handle item = columns[static_cast<std::size_t>(k)];
        if (!Column::check_(item)) throw py::type_error("argument columns must be contiguous float64 arrays");
        Column column = py::reinterpret_borrow<Column>(item);
        if (column.ndim() != 1) throw py::value_error("argument columns must be one-dimensional");
        const std::size_t n = static_cast<std::size_t>(column.shape(0));
        if (k == 0) in.n = n;
        if (n != in.n) throw py::value_error("argument columns must have the same length");
        in.columns[k] = column.data();
        held.push_back(std::move(column));
    }
    const auto n = static_cast<py::ssize_t>(in.n);
    py::array_t<double> value(n);
    py::array_t<std::int32_t> status(n);
    py::array_t<std::int8_t> position(n);
    const tirsolek_python::Outcomes out{value.mutable_data(), status.mutable_data(), position.mutable_data()};
    {
        py::gil_scoped_release unlocked;
        session.evaluate(in, out, threads);
    }
    return py::make_tuple(value, status, position);
}

// One call of doubles, the interpreter lock released: (value, status,
// position) as a row of evaluate gives them.
py::tuple evaluate_one(Session& session, std::vector<double> const& args) {
    const int count = static_cast<int>(args.size());
    if (count < session.min_args() || count > session.max_args() || count > plans::MAX_ARGS)
        throw py::value_error("PROBACC2 takes " + std::to_string(session.min_args()) + " to " +
                              std::to_string(session.max_args()) + " arguments, not " + std::to_string(count));
    tirsolek_python::Columns in;
    in.count = count;
    in.n = 1;
    for (int k = 0; k < count; ++k) in.columns[k] = &args[static_cast<std::size_t>(k)];
    double value = 0.0;
    std::int32_t status = 0;
    std::int8_t position = 0;
    {
        py::gil_scoped_release unlocked;
        session.evaluate(in, {&value, &status, &position}, 1);
    }
    return py::make_tuple(value, status, position);
}

py::dict identification(Session& session) {
    const refhost::Identification id = session.identification();
    py::dict d;
    d["module"] = id.module_name;
    d["version"] = id.short_version;
    d["release"] = id.release;
    d["build_date"] = id.build_date;
    d["built"] = id.version_texts[16];
    d["build_time"] = static_cast<long long>(id.version_words[3]);
    d["release_id"] = id.version_texts[0];
    d["build_tag"] = id.version_texts[1];
    d["platform"] = id.version_texts[15];
    d["legal_notice"] = id.legal_notice;
    d["file"] = session.path();
    return d;
}

// The batch header's reading of a frame's column names: always a header,
// by name when it names the columns out of their places.
py::dict header(std::vector<std::string> const& names) {
    std::vector<std::string_view> fields(names.begin(), names.end());
    const text::Header h = text::read_header(fields, ',', text::HeaderChoice::Present);
    py::dict d;
    d["present"] = h.present;
    d["by_name"] = h.by_name;
    d["count"] = h.count;
    d["column_of"] = h.column_of;
    d["error"] = h.error;
    return d;
}

// A number as the tool's batch reads a field: (ok, value, error).
py::tuple parse_number(std::string const& text) {
    const text::NumberText n = text::parse_number(text, MISSING_VALUE);
    return py::make_tuple(n.ok, n.value, n.error);
}

}  // namespace

PYBIND11_MODULE(_tirsolek, m) {
    m.doc() = "PROBACC2 evaluated through the tirsolek module, loaded as a host loads it";
    m.attr("__version__") = TIRSOLEK_VERSION;
    m.attr("HOST_MISSING_VALUE_BITS") = py::int_(MISSING_VALUE_BITS);
    m.attr("STATUS_OK") = STATUS_OK;
    m.attr("STATUS_BAD_ARGUMENT") = STATUS_BAD_ARGUMENT;
    m.attr("STATUS_INVALID_ARGUMENT") = STATUS_INVALID_ARGUMENT;
    m.attr("REFUSED_UNNAMED") = tirsolek_python::REFUSED_UNNAMED;
    m.attr("RAISED") = tirsolek_python::RAISED;
    m.attr("CHUNK_ROWS") = tirsolek_python::CHUNK_ROWS;

    py::class_<Session> session(m, "Session");
    session
        .def(py::init([](std::string const& path) {
                 auto s = std::make_unique<Session>();
                 std::string error;
                 if (path.empty()) throw py::value_error("the module's path is empty");
                 if (!s->open(path, &error)) {
                     PyErr_SetString(PyExc_OSError, error.c_str());
                     throw py::error_already_set();
                 }
                 return s;
             }),
             py::arg("path"))
        .def("evaluate", &evaluate, py::arg("columns"), py::arg("threads"),
             "Evaluates PROBACC2 on every row of the float64 columns: (value, status, position)")
        .def("evaluate_one", &evaluate_one, py::arg("args"),
             "Evaluates PROBACC2 on one call of doubles: (value, status, position)")
        .def("refusal", &Session::refusal, py::arg("args"), py::arg("with_status"),
             py::call_guard<py::gil_scoped_release>(),
             "The refusal of one call in the tool's words; empty when the module evaluates it")
        .def("identification", &identification)
        .def_property_readonly("path", &Session::path)
        .def_property_readonly("min_args", &Session::min_args)
        .def_property_readonly("max_args", &Session::max_args);
    tirsolek_python::add_broadcast_binding(session);

    tirsolek_python::add_plan_bindings(m);
    tirsolek_python::add_answer_bindings(m);

    m.def("parse_number", &parse_number, py::arg("text"),
          "A number as the tool's batch reads a field: (ok, value, error)");
    m.def("argument_name", [](int position, int count) { return std::string(plans::argument_name(position, count)); },
          py::arg("position"), py::arg("count"), "The name of PROBACC2's argument at a position (1-based)");
    m.def("header", &header, py::arg("names"),
          "How the tool's batch reads a header row of these names");
}
