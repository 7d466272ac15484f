// Fuzz target: pow_guarded.
//
// Input: two doubles (x, y) as in fuzz_support.h.
//
// The exceptions and the result of each route, from the rules of the
// function (a resuming handler records what is raised):
//  - zero base: 1.0 for a zero y, else +0.0; nothing raised;
//  - |y| > 2147483647 (infinities included): a negative base raises
//    EXCEPTION_POW_DOMAIN (0xE0000001) and gives DBL_MAX; otherwise with
//    t = log(x) y, t > 709.782712893384 raises the overflow exception
//    (0xC0000091) and gives DBL_MAX, t < -708.3964185 gives +0.0, any other
//    finite t gives e^t (within 2e-13 of the C library's exp);
//  - an integral y in range: nothing raised; y = 0 gives 1.0 for every x;
//    otherwise x^y as IEEE arithmetic gives it, checked against the long
//    double power to the error bound of repeated squaring (each squaring
//    doubles the relative error carried so far, so it is about |y| units in
//    the last place); past the double range the result is a signed infinity
//    or zero;
//  - a negative base with a non-integral y raises EXCEPTION_POW_DOMAIN and
//    gives DBL_MAX;
//  - a positive base with a non-integral y: nothing raised; 1.0 for x = 1;
//    +inf or +0.0 for x = +inf by the sign of y; otherwise MISSING_VALUE
//    where x^y overflows, +0.0 below the subnormals, and x^y within 1e-13
//    relative in between.
// NaN arguments on routes whose result is not fixed only have to return
// without a sanitizer report; they must raise nothing that their route does
// not raise.
#include <cmath>
#include <cstdint>

#include "fuzz_support.h"
#include "numeric/kernels.h"

namespace {

constexpr double INT_RANGE = 2147483647.0;
constexpr double LOG_OVERFLOW = 709.782712893384;
constexpr double UNDERFLOW_THRESHOLD = -708.3964185;

void expect_raised(fuzz::Inputs const& in, std::uint32_t code) {
    if (code == 0) {
        if (fuzz::g_raised_count != 0)
            fuzz::finding(in, "exception 0x%08x raised on a route that raises nothing",
                          static_cast<unsigned>(fuzz::g_raised_code));
        return;
    }
    if (fuzz::g_raised_count != 1 || fuzz::g_raised_code != code)
        fuzz::finding(in, "want exception 0x%08x once, got %d raised (last 0x%08x)", static_cast<unsigned>(code),
                      static_cast<int>(fuzz::g_raised_count), static_cast<unsigned>(fuzz::g_raised_code));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::install_resuming_fpe_handler();
    fuzz::ByteReader in{data, size};
    double args[2];
    args[0] = fuzz::draw_double(in, args, 0);
    args[1] = fuzz::draw_double(in, args, 1);
    const double x = args[0];
    const double y = args[1];
    const fuzz::Inputs inputs{"pow_guarded", {x, y}, 2};

    fuzz::reset_raised();
    const fuzz::Clock clock;
    const double r = pow_guarded(x, y);
    fuzz::check_time(inputs, clock);

    // 1. Zero base.
    if (x == 0.0) {
        expect_raised(inputs, 0);
        if (!fuzz::same_bits(r, y == 0.0 ? 1.0 : 0.0)) fuzz::finding(inputs, "zero base gave %.17g", r);
        return 0;
    }

    // 2. Exponent beyond the 32-bit range.
    if (y < -INT_RANGE || y > INT_RANGE) {
        if (x < 0.0) {
            expect_raised(inputs, fuzz::EXCEPTION_POW_DOMAIN);
            if (r != DBL_MAX) fuzz::finding(inputs, "resumed domain exception gave %.17g, want DBL_MAX", r);
            return 0;
        }
        const double t = std::log(x) * y;
        if (t > LOG_OVERFLOW) {
            expect_raised(inputs, fuzz::EXCEPTION_FLT_OVERFLOW);
            if (r != DBL_MAX) fuzz::finding(inputs, "resumed overflow gave %.17g, want DBL_MAX", r);
            return 0;
        }
        expect_raised(inputs, 0);
        if (t < UNDERFLOW_THRESHOLD) {
            if (!fuzz::same_bits(r, 0.0)) fuzz::finding(inputs, "logarithmic route underflow gave %.17g", r);
        } else if (!std::isnan(t)) {
            const double want = std::exp(t);
            if (!fuzz::close(r, want, 0.0, 2e-13)) fuzz::finding(inputs, "%.17g, e^t gives %.17g", r, want);
        }
        return 0;
    }

    // 3. Integral exponent.
    if (!std::isnan(y) && std::trunc(y) == y) {
        expect_raised(inputs, 0);
        if (y == 0.0) {
            if (!fuzz::same_bits(r, 1.0)) fuzz::finding(inputs, "exponent 0 gave %.17g", r);
            return 0;
        }
        if (!std::isfinite(x)) return 0;
        const long double want = std::pow(static_cast<long double>(x), static_cast<long double>(y));
        const long double mag = std::fabs(want);
        const double bound = (2.0 * std::fabs(y) + 8.0) * 0x1p-53;
        if (mag > 2.0L * DBL_MAX) {
            if (!std::isinf(r) || std::signbit(r) != std::signbit(static_cast<double>(want)))
                fuzz::finding(inputs, "%.17g past the double range, want a signed infinity", r);
        } else if (mag < 0x1p-1076L) {
            if (r != 0.0) fuzz::finding(inputs, "%.17g below the subnormals, want zero", r);
        } else if (mag >= 0x1p-1000L && mag <= 0.5L * DBL_MAX) {
            const long double err = std::fabs(static_cast<long double>(r) - want) / mag;
            if (!(err <= bound)) fuzz::finding(inputs, "%.17g, want %.17Lg (relative error %Lg)", r, want, err);
        }
        return 0;
    }

    // 4. Negative base, non-integral exponent.
    if (x < 0.0) {
        expect_raised(inputs, fuzz::EXCEPTION_POW_DOMAIN);
        if (r != DBL_MAX) fuzz::finding(inputs, "resumed domain exception gave %.17g, want DBL_MAX", r);
        return 0;
    }

    // 5. General case.
    expect_raised(inputs, 0);
    if (std::isnan(x) || std::isnan(y)) return 0;
    if (x == 1.0) {
        if (!fuzz::same_bits(r, 1.0)) fuzz::finding(inputs, "base 1 gave %.17g", r);
        return 0;
    }
    if (std::isinf(x)) {
        if (!fuzz::same_bits(r, y > 0.0 ? INFINITY : 0.0)) fuzz::finding(inputs, "infinite base gave %.17g", r);
        return 0;
    }
    const long double want = std::pow(static_cast<long double>(x), static_cast<long double>(y));
    if (want > DBL_MAX * (1.0L + 1e-12L)) {
        if (!fuzz::is_missing(r)) fuzz::finding(inputs, "overflow gave %.17g, want MISSING_VALUE", r);
    } else if (want < 0x1p-1075L * (1.0L - 1e-12L)) {
        if (!fuzz::same_bits(r, 0.0)) fuzz::finding(inputs, "underflow gave %.17g, want +0.0", r);
    } else if (want < DBL_MAX * (1.0L - 1e-12L) && want > 0x1p-1074L * (1.0L + 1e-12L)) {
        const long double err = std::fabs(static_cast<long double>(r) - want);
        if (!(err <= 1e-13L * want + 0x1p-1074L))
            fuzz::finding(inputs, "%.17g, want %.17Lg (relative error %Lg)", r, want, err / want);
    }
    return 0;
}
