// Placeholder until the kernel lands.
#include "numeric/kernels.h"

double pow_guarded(double x, double y) { (void)x; (void)y; return 0.0; }
