#include "python/src/answers_bindings.h"

#include <cmath>
#include <string>

#include "answers/assess.h"
#include "answers/compare.h"
#include "answers/design.h"
#include "answers/evaluate.h"
#include "answers/oc.h"
#include "answers/scheme.h"
#include "answers/table.h"
#include "python/src/session.h"

namespace py = pybind11;

namespace tirsolek_python {

namespace {

// The name of a value's type ("NAType", "MaskedConstant").
std::string type_name(py::handle value) { return py::str(py::type::of(value).attr("__name__")); }

bool missing(py::handle value) {
    if (value.is_none()) return true;
    const std::string name = type_name(value);
    return name == "NAType" || name == "MaskedConstant";
}

py::dict refusal_dict(answers::Refusal const& r) {
    py::dict d;
    d["message"] = r.message;
    d["field"] = r.field;
    d["exit_code"] = r.exit_code;
    return d;
}

}  // namespace

answers::Result<answers::RawRequest> raw_request_of(py::dict fields, std::string const& command) {
    answers::RawRequest raw;
    raw.command = command;
    for (auto [key, value] : fields) {
        const std::string name = py::str(key);
        if (missing(value)) {
            raw.missing(name);
        } else if (py::isinstance<py::bool_>(value) || type_name(value) == "bool_") {
            if (value.cast<bool>()) raw.flag(name);
        } else if (py::isinstance<py::str>(value)) {
            raw.text(name, value.cast<std::string>());
        } else if (PyNumber_Check(value.ptr()) && !PyComplex_Check(value.ptr()) && py::hasattr(value, "__float__") &&
                   !py::hasattr(value, "__len__")) {
            raw.number(name, py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>());
        } else {
            return answers::usage_refusal(
                name + " takes a number, a word or None (here a " + type_name(value) + ")", name);
        }
    }
    return raw;
}

py::object python_value(text::JsonValue const& v) {
    using Kind = text::JsonValue::Kind;
    switch (v.kind()) {
        case Kind::Null: return py::none();
        case Kind::Bool: return py::bool_(v.as_bool());
        case Kind::Whole:
            if (std::fabs(v.as_number()) < 9007199254740992.0) return py::int_(static_cast<long long>(v.as_number()));
            return py::float_(v.as_number());
        case Kind::Number: return py::float_(v.as_number());
        case Kind::Text: return py::str(v.as_text());
        case Kind::Array: {
            py::list list;
            for (std::size_t i = 0; i < v.size(); ++i) list.append(python_value(v.element(i)));
            return list;
        }
        case Kind::Object: {
            py::dict dict;
            for (std::size_t i = 0; i < v.items().size(); ++i) dict[py::str(v.names()[i])] = python_value(v.items()[i]);
            return dict;
        }
    }
    return py::none();
}

namespace {

// A command's reader, answer and record, or the refusal of either.
template <class Read, class Answer, class Value>
py::tuple answer_of(Session& session, answers::RawRequest const& raw, Read read, Answer answer, Value value) {
    const auto request = read(raw);
    if (!request.ok()) return py::make_tuple(py::none(), refusal_dict(request.refusal()));
    auto record = [&] {
        py::gil_scoped_release unlocked;
        return answer(session.source(), *request);
    }();
    if (!record.ok()) return py::make_tuple(py::none(), refusal_dict(record.refusal()));
    return py::make_tuple(python_value(value(*record)), py::none());
}

}  // namespace

void add_answer_bindings(py::module_& m) {
    m.def(
        "answer",
        [](Session& session, std::string const& command, py::dict fields) -> py::tuple {
            const auto raw = raw_request_of(fields, command);
            if (!raw.ok()) return py::make_tuple(py::none(), refusal_dict(raw.refusal()));
            if (command == "evaluate")
                return answer_of(session, *raw, answers::read_evaluate, answers::answer_evaluate, answers::evaluate_value);
            if (command == "oc") return answer_of(session, *raw, answers::read_oc, answers::answer_oc, answers::oc_value);
            if (command == "assess")
                return answer_of(session, *raw, answers::read_assess, answers::answer_assess, answers::assess_value);
            if (command == "compare")
                return answer_of(session, *raw, answers::read_compare, answers::answer_compare, answers::compare_value);
            if (command == "design")
                return answer_of(session, *raw, answers::read_design, answers::answer_design, answers::design_value);
            if (command == "scheme")
                return answer_of(session, *raw, answers::read_scheme, answers::answer_scheme, answers::scheme_value);
            if (command == "table")
                return answer_of(
                    session, *raw, answers::read_table,
                    [](plans::AcceptanceSource&, answers::TableRequest const& r) { return answers::answer_table(r); },
                    answers::table_value);
            return py::make_tuple(py::none(), refusal_dict(answers::usage_refusal("no command '" + command + "'")));
        },
        py::arg("session"), py::arg("command"), py::arg("fields"),
        "A command's record through the answers layer, as the tool's --json has it: (record, None), or (None, "
        "refusal) with the refusal's message, field and exit code.");
}

}  // namespace tirsolek_python
