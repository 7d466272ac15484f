// The module is built for plain IEEE double arithmetic: every product and sum
// rounded on its own, no fused multiply-add, no extended precision. The test
// programs are compiled with the same floating-point flags as the kernels.
#include <cfloat>

#include <gtest/gtest.h>

#include "numeric/limits.h"

namespace {

// a * b + c with these flags. With contraction off this is a rounded product
// followed by a rounded sum; a fused multiply-add would keep the product
// exact. Kept out of line so that the compiler evaluates it at run time.
[[gnu::noinline]] double multiply_add(double a, double b, double c) { return a * b + c; }

static_assert(FLT_EVAL_METHOD == 0);

TEST(FloatingPointFlags, ProductIsRoundedBeforeTheSum) {
    // (1 + 2^-30)(1 - 2^-30) = 1 - 2^-60, which rounds to 1; a fused
    // multiply-add would keep -2^-60 after adding -1.
    volatile double a = 1.0 + 0x1p-30;
    volatile double b = 1.0 - 0x1p-30;
    volatile double c = -1.0;
    EXPECT_EQ(multiply_add(a, b, c), 0.0);
}

}  // namespace
