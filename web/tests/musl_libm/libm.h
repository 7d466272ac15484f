/* The few definitions of musl's internal libm.h that its log.c and cbrt.c
 * use, so that the two build natively (web/tests/web_checks.cmake): the
 * Linux module with them preloaded must give the wasm core's bits. */
#pragma once
#include <stdint.h>
#include <string.h>

#define WANT_ROUNDING 1
#define predict_false(x) __builtin_expect(x, 0)

static inline uint64_t asuint64(double x) { uint64_t u; memcpy(&u, &x, sizeof u); return u; }
static inline double asdouble(uint64_t u) { double x; memcpy(&x, &u, sizeof x); return x; }
static inline double eval_as_double(double x) { return x; }
static inline double __math_divzero(uint32_t sign) { return (sign ? -1.0 : 1.0) / 0.0; }
static inline double __math_invalid(double x) { return (x - x) / (x - x); }
