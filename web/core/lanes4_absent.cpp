// WebAssembly has 128-bit vectors at most, so the 4-lane AVX2 loops are not
// built and kernel_path_available(KernelPath::Lanes4) says no. The batch
// kernels still name them; these definitions satisfy the link and, were one
// ever reached, run the 2-lane loops, which give the same bits.
#include "numeric/lanes/lane_loops.h"

void fraction_lanes4(FractionStart const* start, int count, double* estimate, std::int32_t* outcome) {
    fraction_lanes2(start, count, estimate, outcome);
}

void tail_sum_lanes4(TailStart const* start, int count, double* sum) {
    tail_sum_lanes2(start, count, sum);
}
