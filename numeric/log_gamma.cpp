// Placeholder until the kernel lands.
#include "numeric/kernels.h"

double log_gamma(double x) { (void)x; return 0.0; }
