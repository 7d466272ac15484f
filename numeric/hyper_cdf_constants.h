// The summation tolerance of hyper_cdf, shared by the kernel
// (numeric/hyper_cdf.cpp), its batch form and the lane loops. Constants
// only: the lane loops' AVX2 file includes this header.
#pragma once

namespace hyper_cdf_steps {

// Relative tolerance of the summation: 2^-53 + 2 ulp.
inline constexpr double SUM_TOLERANCE = 0x1.0000000000002p-53;  // 1.110223024625157e-16

}  // namespace hyper_cdf_steps
