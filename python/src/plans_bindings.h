// The plan analysis's functions of the extension (python/src/plans_bindings.cpp).
#pragma once

#include <pybind11/pybind11.h>

#include "python/src/session.h"

namespace tirsolek_python {

void add_plan_bindings(pybind11::module_& m);

}  // namespace tirsolek_python
