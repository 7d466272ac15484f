// log_gamma in its Stirling range (x >= STIRLING_FROM) and stirling_tail,
// written once for a number type T: a double (numeric/log_gamma.cpp,
// numeric/stirling_tail.cpp, which describe the method) or a pair of
// doubles in SSE2 lanes (LanePair, a vector of two doubles), so that both
// evaluate the same operations in the same order. No fused multiply-add,
// no reassociation: each lane's IEEE additions, multiplications and
// divisions give the bits of the one-value form.
#pragma once

namespace log_gamma_stirling {

// Two doubles in SSE2 lanes; an operator on a LanePair and a double applies
// the double in both lanes.
typedef double LanePair __attribute__((vector_size(16)));

// ln(2 pi) / 2 and B_2k / (2k (2k - 1)) for k = 1..6.
struct StirlingConstants {
    double half_log_two_pi;
    double c1, c2, c3, c4, c5, c6;
};

inline constexpr StirlingConstants STIRLING = {
    .half_log_two_pi = 0x1.d67f1c864beb5p-1,  // 0.9189385332046728
    .c1 = 0x1.5555555555555p-4,               // 0.08333333333333333 = 1/12
    .c2 = -0x1.6c16c16c16c17p-9,              // -0.002777777777777778 = -1/360
    .c3 = 0x1.a01a01a01a01ap-11,              // 0.0007936507936507937 = 1/1260
    .c4 = -0x1.3813813813814p-11,             // -0.0005952380952380953 = -1/1680
    .c5 = 0x1.b951e2b18ff23p-11,              // 0.0008417508417508417 = 1/1188
    .c6 = -0x1.f6ab0d9993c7dp-10,             // -0.0019175269175269176 = -691/360360
};

// The tail of the series: r (c1 + r^2 (c2 + ... + r^2 c6)) with r = 1/x.
template <typename T>
inline T tail(T x) {
    const StirlingConstants& S = STIRLING;
    const T r = 1.0 / x;
    const T r2 = r * r;
    return r * (S.c1 + r2 * (S.c2 + r2 * (S.c3 + r2 * (S.c4 + r2 * (S.c5 + r2 * S.c6)))));
}

// ln Gamma(x) = ((ln(2 pi) / 2 - x) + (x - 1/2) ln x) + tail(x), from
// log_x = std::log(x).
template <typename T>
inline T log_gamma(T x, T log_x) {
    return ((STIRLING.half_log_two_pi - x) + (x - 0.5) * log_x) + tail(x);
}

}  // namespace log_gamma_stirling
