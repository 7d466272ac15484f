// Placeholder until the kernel lands.
#include "numeric/kernels.h"

double log1p_series(double x) { (void)x; return 0.0; }
