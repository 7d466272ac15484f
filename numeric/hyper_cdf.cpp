// Placeholder until the kernel lands.
#include "numeric/kernels.h"

std::int32_t hyper_cdf(double, double, double, double, double*) { return 1; }
