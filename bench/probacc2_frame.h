// The host's argument frame for calls of probacc2_eval from the benchmarks:
// the header, then one 16-byte slot per argument whose value pointer (at
// slot + 8) points at the argument's double.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "module/host_abi.h"

namespace bench {

struct Frame {
    ArgumentFrame header;
    ArgumentSlot slots[7];
    double values[7];

    Frame() = default;
    explicit Frame(std::vector<double> const& args) { fill(args.data(), static_cast<int>(args.size())); }

    void fill(double const* args, int argc) {
        std::memset(this, 0, sizeof *this);
        header.count = argc;
        for (int i = 0; i < argc && i < 7; ++i) {
            values[i] = args[i];
            slots[i].value = &values[i];
        }
    }
    // Frame is copied by value in vectors: the slots must point into this
    // copy, so copies refill from the values.
    Frame(Frame const& other) { fill(other.values, other.header.count); }
    Frame& operator=(Frame const& other) {
        if (this != &other) fill(other.values, other.header.count);
        return *this;
    }

    ArgumentFrame* frame() { return &header; }
};
static_assert(offsetof(Frame, slots) == ARGUMENT_FRAME_SLOTS_OFFSET);

}  // namespace bench
