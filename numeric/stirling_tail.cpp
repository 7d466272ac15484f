// Placeholder until the kernel lands.
#include "numeric/kernels.h"

double stirling_tail(double x) { (void)x; return 0.0; }
