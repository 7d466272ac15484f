// a * b + c compiled with the kernels' flags. With contraction off this is a
// rounded product followed by a rounded sum; a fused multiply-add would keep
// the product exact. A test calls it to show the flags are in effect.
double fp_multiply_add_probe(double a, double b, double c) { return a * b + c; }
