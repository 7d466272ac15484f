// The module is built for plain IEEE double arithmetic: every product and sum
// rounded on its own, no fused multiply-add, no extended precision.
#include <cfloat>

#include <gtest/gtest.h>

double fp_multiply_add_probe(double a, double b, double c);

static_assert(FLT_EVAL_METHOD == 0);

TEST(FloatingPointFlags, ProductIsRoundedBeforeTheSum) {
    // (1 + 2^-30)(1 - 2^-30) = 1 - 2^-60, which rounds to 1; a fused
    // multiply-add would keep -2^-60 after adding -1.
    volatile double a = 1.0 + 0x1p-30;
    volatile double b = 1.0 - 0x1p-30;
    volatile double c = -1.0;
    EXPECT_EQ(fp_multiply_add_probe(a, b, c), 0.0);
}
