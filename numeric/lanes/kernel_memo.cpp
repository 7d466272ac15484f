// kernel_memo: log_gamma values kept within one call, and log_beta
// computed from them.
//
// The binomial evaluations of one call ask for many of the same log-gamma
// values: log_beta's three for small parameters, which come back from count
// to count and, with n1 = n2, are the walk's first term's too. The memo is a
// direct-mapped table keyed by the argument's bits: a hit returns the value
// the function gave for exactly that argument earlier in the same call,
// which is the value it would give again. log_beta's stirling_tail values
// are computed each time: a Stirling tail costs about what a lookup does,
// and only the one of a + b comes back.
#include <cstring>

#include "numeric/kernel_lanes.h"
#include "numeric/kernels.h"
#include "numeric/log_beta_form.h"

namespace {

// Fibonacci hashing of the argument's bits into 2^6 slots.
constexpr std::uint64_t HASH_MULTIPLIER = 0x9E3779B97F4A7C15ull;
static_assert(KernelMemo::LOG_GAMMA_SLOTS == 64);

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

}  // namespace

double memo_log_gamma(KernelMemo* memo, double x) { return remembered_log_gamma(memo, x); }

double memo_log_beta(KernelMemo* memo, double a, double b) {
    return log_beta_form(
        a, b, [memo](double x) __attribute__((always_inline)) { return remembered_log_gamma(memo, x); },
        stirling_tail);
}
