// Placeholder until the kernel lands.
#include "numeric/kernels.h"

double log_beta(double a, double b) { (void)a; (void)b; return 0.0; }
