// Inputs the fuzz targets (fuzz/) found to break a kernel, kept as table rows
// so that a regression shows in the ordinary test run; the sanitizer build
// of CI (address, undefined behaviour with float-cast-overflow) is what sees
// the undefined behaviour these rows once had. Each row names the fault it
// caught. Calls that were merely slow are kept in the fuzz corpus
// (fuzz/corpus/*/regression-*, where the harness's clock checks them) and in
// bench/bench_adversarial.cpp, since unit tests measure no time.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "numeric/host_values.h"
#include "numeric/kernels.h"

namespace {

const double QNAN = std::numeric_limits<double>::quiet_NaN();
const double NEG_NAN = std::bit_cast<double>(0xFFF8000000000000ull);
const double PAYLOAD_NAN = std::bit_cast<double>(0x7FF4000000000123ull);

// A NaN argument reached log_gamma's truncation of x to a 32-bit integer
// (undefined behaviour) after passing every range test, directly or through
// log_beta from beta_ratio. A NaN goes back as a NaN.
TEST(HardeningRegressions, NanArgumentsOfTheLogGammaFamily) {
    struct Row {
        char const* what;
        double a, b;
        bool beta;  // log_beta(a, b), else log_gamma(a)
    };
    const Row rows[] = {
        {"log_gamma(NaN)", QNAN, 0, false},
        {"log_gamma(-NaN)", NEG_NAN, 0, false},
        {"log_gamma(NaN with a payload)", PAYLOAD_NAN, 0, false},
        {"log_gamma(MISSING_VALUE)", MISSING_VALUE, 0, false},
        {"log_beta(NaN, 2)", QNAN, 2.0, true},
        {"log_beta(3, NaN)", 3.0, QNAN, true},
        {"log_beta(NaN, 20)", QNAN, 20.0, true},
    };
    for (Row const& r : rows) {
        const double v = r.beta ? log_beta(r.a, r.b) : log_gamma(r.a);
        EXPECT_TRUE(std::isnan(v)) << r.what << " gave " << v;
    }
}

// beta_ratio with a NaN argument: the same truncation through log_beta. The
// call keeps the kernel's contract: result 0 with a ratio in [0, 1], or -1
// with ratio -1 and density 0.
TEST(HardeningRegressions, BetaRatioWithNanArgumentsKeepsItsContract) {
    struct Row {
        double x, a, b;
    };
    const Row rows[] = {
        {QNAN, 2.0, 3.0},     {0.5, QNAN, 3.0},     {0.5, 2.0, QNAN},
        {QNAN, 1e6, 1e6},     {NEG_NAN, 0.5, 20.0}, {PAYLOAD_NAN, 6000.0, 200.0},
    };
    for (Row const& r : rows) {
        double ratio = 7.0, density = 7.0;
        const std::int32_t status = beta_ratio(r.x, r.a, r.b, &ratio, &density);
        SCOPED_TRACE(testing::Message() << "beta_ratio(" << r.x << ", " << r.a << ", " << r.b << ")");
        ASSERT_TRUE(status == 0 || status == -1) << "result " << status;
        if (status == -1) {
            EXPECT_EQ(ratio, -1.0);
            EXPECT_EQ(density, 0.0);
        } else {
            EXPECT_TRUE(ratio >= 0.0 && ratio <= 1.0) << ratio;
        }
    }
}

}  // namespace
