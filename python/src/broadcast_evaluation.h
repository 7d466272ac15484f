// PROBACC2 over numpy arrays of any strides, broadcast to one shape without
// materialising the broadcast: each thread gathers a piece of rows into a
// small buffer, evaluates it and writes the values (and statuses) in place.
// The calling thread, when it is the interpreter's main thread, looks for
// signals between its pieces, so Ctrl-C stops a long call.
#pragma once

#include <pybind11/pybind11.h>

namespace tirsolek_python {

class Session;

// Adds Session.evaluate_broadcast(arrays, shape, out, with_status, threads)
// -> (value, status or None, first refused element in C order or -1).
void add_broadcast_binding(pybind11::class_<Session>& session);

}  // namespace tirsolek_python
