// Placeholder until the kernel lands.
#include "numeric/kernels.h"

std::int32_t beta_ratio(double, double, double, double*, double*) { return -1; }
