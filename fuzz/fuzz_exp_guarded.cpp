// Fuzz target: exp_guarded and scale_by_pow2.
//
// Input: a selector byte (bit 0: 0 exp_guarded, 1 scale_by_pow2), one double
// as in fuzz_support.h, and for scale_by_pow2 an exponent k (a kind byte:
// a small signed value, one next to the field limits, or any 32-bit value).
//
// exp_guarded(x):
//  - raises the overflow exception (0xC0000091) exactly when
//    x > 709.78271289339, once; a resuming handler lets it go on, and for
//    x up to 2^31 ln 2 the result is then +inf;
//  - x < -708.3964185 gives +0.0; |x| < 2.710505e-20 gives 1.0;
//  - 709.782712893384 <= x <= 709.78271289339 gives +inf without raising;
//  - otherwise a normal number within 2e-13 relative of the C library's
//    exp (the single-constant reduction keeps it within about 1e-13).
// scale_by_pow2(x, k):
//  - a zero x comes back unchanged (sign included);
//  - for a normal or subnormal x with a new exponent field e = field + k:
//    e >= 2047 gives +inf, e < 0 gives +0.0, 1 <= e <= 2046 gives x 2^k
//    exactly (for a normal x);
//  - a subnormal x with k < 0 gives +0.0.
// Non-finite arguments of scale_by_pow2 and a NaN for exp_guarded only have
// to return without a sanitizer report.
#include <cmath>
#include <cstdint>

#include "fuzz_support.h"
#include "numeric/kernels.h"

namespace {

constexpr double OVERFLOW_THRESHOLD = 709.78271289339;
constexpr double LN_DBL_MAX = 709.782712893384;
constexpr double UNDERFLOW_THRESHOLD = -708.3964185;
constexpr double UNIT_THRESHOLD = 2.710505e-20;

std::int32_t draw_exponent(fuzz::ByteReader& in) {
    switch (in.u8() % 4) {
    case 0: return in.s8();
    case 1: return static_cast<std::int32_t>(in.s8()) * 16;
    case 2: {
        static const std::int64_t near[] = {1022, -1022, 1023, -1023, 1024, -1024, 2046, -2046, 2047, -2047,
                                            -1074, -1075, 2147483647, -2147483647 - 1};
        std::int64_t k = near[in.u8() % 14] + in.s8() % 3;
        if (k > INT32_MAX) k = INT32_MAX;
        if (k < INT32_MIN) k = INT32_MIN;
        return static_cast<std::int32_t>(k);
    }
    default: return static_cast<std::int32_t>(in.u32());
    }
}

void fuzz_exp(double x) {
    fuzz::Inputs inputs{"exp_guarded", {x}, 1};
    fuzz::reset_raised();
    const fuzz::Clock clock;
    const double r = exp_guarded(x);
    fuzz::check_time(inputs, clock);

    const bool should_raise = x > OVERFLOW_THRESHOLD;
    if (should_raise && (fuzz::g_raised_count != 1 || fuzz::g_raised_code != fuzz::EXCEPTION_FLT_OVERFLOW))
        fuzz::finding(inputs, "overflow exception not raised once (%d raised, code 0x%08x)",
                      static_cast<int>(fuzz::g_raised_count), static_cast<unsigned>(fuzz::g_raised_code));
    if (!should_raise && fuzz::g_raised_count != 0)
        fuzz::finding(inputs, "exception 0x%08x raised below the threshold", static_cast<unsigned>(fuzz::g_raised_code));
    if (std::isnan(x)) return;

    if (should_raise) {
        if (x <= 1488522235.0 && r != INFINITY) fuzz::finding(inputs, "resumed overflow gave %.17g, want +inf", r);
        return;
    }
    if (x < UNDERFLOW_THRESHOLD) {
        if (!fuzz::same_bits(r, 0.0)) fuzz::finding(inputs, "below the underflow threshold: %.17g, want +0.0", r);
        return;
    }
    if (std::fabs(x) < UNIT_THRESHOLD) {
        if (!fuzz::same_bits(r, 1.0)) fuzz::finding(inputs, "below the unit threshold: %.17g, want 1.0", r);
        return;
    }
    if (x >= LN_DBL_MAX) {
        if (r != INFINITY) fuzz::finding(inputs, "between ln DBL_MAX and the threshold: %.17g, want +inf", r);
        return;
    }
    if (!(r >= DBL_MIN) || !std::isfinite(r)) fuzz::finding(inputs, "result %.17g is not a normal number", r);
    const double want = std::exp(x);
    if (!fuzz::close(r, want, 0.0, 2e-13)) fuzz::finding(inputs, "%.17g, exp gives %.17g", r, want);
}

void fuzz_scale(double x, std::int32_t k) {
    fuzz::Inputs inputs{"scale_by_pow2", {x, static_cast<double>(k)}, 2};
    fuzz::reset_raised();
    const double r = scale_by_pow2(x, k);
    if (fuzz::g_raised_count != 0) fuzz::finding(inputs, "a platform exception was raised");
    if (x == 0.0) {
        if (!fuzz::same_bits(r, x)) fuzz::finding(inputs, "zero came back as %.17g", r);
        return;
    }
    if (!std::isfinite(x)) return;
    const std::int64_t field = static_cast<std::int64_t>((fuzz::bits_of(x) >> 52) & 0x7FF);
    if (field == 0) {
        if (k < 0 && !fuzz::same_bits(r, 0.0)) fuzz::finding(inputs, "subnormal scaled down: %.17g, want +0.0", r);
        return;
    }
    const std::int64_t e = field + static_cast<std::int64_t>(k);
    if (e >= 2047) {
        if (!fuzz::same_bits(r, INFINITY)) fuzz::finding(inputs, "exponent overflow: %.17g, want +inf", r);
    } else if (e < 0) {
        if (!fuzz::same_bits(r, 0.0)) fuzz::finding(inputs, "exponent underflow: %.17g, want +0.0", r);
    } else if (e >= 1) {
        const double want = std::ldexp(x, k);
        if (!fuzz::same_bits(r, want)) fuzz::finding(inputs, "%.17g, want %.17g exactly", r, want);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::install_resuming_fpe_handler();
    fuzz::ByteReader in{data, size};
    const std::uint8_t selector = in.u8();
    const double x = fuzz::draw_double(in, nullptr, 0);
    if ((selector & 1) == 0) {
        fuzz_exp(x);
    } else {
        fuzz_scale(x, draw_exponent(in));
    }
    return 0;
}
