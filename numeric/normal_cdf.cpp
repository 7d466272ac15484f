// Placeholder until the kernel lands.
#include "numeric/kernels.h"

double normal_cdf(double x) { (void)x; return 0.0; }
