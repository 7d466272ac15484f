// Values the host, the module, the models and the kernels all agree on: the
// host's missing value and the status codes of an evaluation. They sit at the
// bottom of the layers, with no record layout of the host beside them, so that
// a kernel can return the missing value and a model a status without seeing
// the host's structures.
#pragma once

#include <bit>
#include <cstdint>

// The host's missing value: sign set, exponent all ones, quiet NaN with a
// payload. Compared by bit pattern, never by value (it is a NaN).
inline constexpr std::uint64_t MISSING_VALUE_BITS = 0xFFFFD10000000000ull;
inline constexpr double MISSING_VALUE = std::bit_cast<double>(MISSING_VALUE_BITS);

// What an evaluation routine returns to the host.
inline constexpr std::int32_t STATUS_OK = 0;
inline constexpr std::int32_t STATUS_BAD_ARGUMENT = 120833;      // 0x1D801
inline constexpr std::int32_t STATUS_INVALID_ARGUMENT = 120836;  // 0x1D804
