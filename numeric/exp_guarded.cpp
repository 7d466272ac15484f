// Placeholder until the kernel lands.
#include "numeric/kernels.h"

double exp_guarded(double x) { (void)x; return 0.0; }
