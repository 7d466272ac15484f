// splitmix64: the next 64-bit number of a seeded sequence that is the same
// on every platform and compiler, for the random plans of the tests and the
// benchmarks (a few multiplications and shifts, no library state).
#pragma once

#include <cstdint>

inline std::uint64_t splitmix64_next(std::uint64_t* state) {
    std::uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
