// Placeholder until the kernel lands.
#include "numeric/kernels.h"

double scale_by_pow2(double x, std::int32_t k) { (void)k; return x; }
