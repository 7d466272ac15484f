// kernel_memo: log_gamma and stirling_tail values kept within one call,
// and log_beta computed from them.
//
// The evaluations of one call ask for many of the same values:
// log_beta's stirling_tail(a + b), where a + b is the same at every count of
// the binomial walk, and its three log_gamma values for small parameters,
// which come back from count to count. The memo is a direct-mapped table
// keyed by the argument's bits: a hit returns the value the function gave
// for exactly that argument earlier in the same call, which is the value it
// would give again.
#include <cstring>

#include "numeric/kernel_lanes.h"
#include "numeric/kernels.h"
#include "numeric/log_beta_form.h"

namespace {

// Fibonacci hashing of the argument's bits into 2^6 and 2^4 slots.
constexpr std::uint64_t HASH_MULTIPLIER = 0x9E3779B97F4A7C15ull;
static_assert(KernelMemo::LOG_GAMMA_SLOTS == 64 && KernelMemo::STIRLING_SLOTS == 16);

std::uint64_t bits_of(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// f(x) from the table whose slot index is the top 64 - SHIFT bits of the
// hashed argument. Inlined where it is used, so that a lookup costs no call
// and a hit no more than a few integer operations.
template <int SHIFT, double (*f)(double)>
[[gnu::always_inline]] inline double remembered(std::uint64_t* filled, std::uint64_t* keys, double* values,
                                                double x) {
    const std::uint64_t key = bits_of(x);
    const unsigned slot = static_cast<unsigned>((key * HASH_MULTIPLIER) >> SHIFT);
    const std::uint64_t bit = std::uint64_t{1} << slot;
    if ((*filled & bit) != 0 && keys[slot] == key) return values[slot];
    const double value = f(x);
    *filled |= bit;
    keys[slot] = key;
    values[slot] = value;
    return value;
}

[[gnu::always_inline]] inline double remembered_log_gamma(KernelMemo* memo, double x) {
    return remembered<58, log_gamma>(&memo->log_gamma_filled, memo->log_gamma_key, memo->log_gamma_value, x);
}

[[gnu::always_inline]] inline double remembered_stirling_tail(KernelMemo* memo, double x) {
    return remembered<60, stirling_tail>(&memo->stirling_filled, memo->stirling_key, memo->stirling_value, x);
}

}  // namespace

double memo_log_gamma(KernelMemo* memo, double x) { return remembered_log_gamma(memo, x); }

double memo_stirling_tail(KernelMemo* memo, double x) { return remembered_stirling_tail(memo, x); }

double memo_log_beta(KernelMemo* memo, double a, double b) {
    return log_beta_form(
        a, b, [memo](double x) __attribute__((always_inline)) { return remembered_log_gamma(memo, x); },
        [memo](double x) __attribute__((always_inline)) { return remembered_stirling_tail(memo, x); });
}
