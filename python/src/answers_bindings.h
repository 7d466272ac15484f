// The answers layer in the extension: a Python dict as the raw request of
// a command, the answer's record as Python objects (python/src/answers_bindings.cpp).
#pragma once

#include <pybind11/pybind11.h>

#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "text/json_value.h"

namespace tirsolek_python {

// Each value of `fields` as the raw request holds it, by the one reading
// rule: None, pandas' NA and numpy's masked element are the missing value,
// True is a flag (False leaves the field out), a str is text as typed, any
// other real number (int, float, numpy's scalars) a number. Anything else
// (a list, an array, a complex number) is refused, naming the field.
answers::Result<answers::RawRequest> raw_request_of(pybind11::dict fields, std::string const& command);

// The record's tree as Python objects: dict (members in order), list, str,
// bool, None, int for a whole number, float for a number (the value itself,
// whatever digits the record writes it with).
pybind11::object python_value(text::JsonValue const& value);

// answer(session, command, fields) -> (record or None, refusal or None):
// evaluate, oc, assess, compare, design, scheme and table through their readers and answers; a
// refusal is a dict of message, field and exit_code.
void add_answer_bindings(pybind11::module_& m);

}  // namespace tirsolek_python
