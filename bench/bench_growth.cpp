// How the cost of one PROBACC2 call grows, ours (probacc2_eval) beside the
// Boost.Math computation of the same probability:
//   growth_n1   both models, n1 = n2 from 10 to 10^6 with plans around 1%
//               defective (c1 = n1/100, r1 - c1 growing like the square root
//               of n1), the lot-size model at a fixed lot of 10^7;
//   growth_lot  the lot-size model for the plan (5, 9, 12, 125, 125) at lot
//               sizes from 300 to 10^9 (the binomial model has no lot size).
// Each case evaluates three points of the operating characteristic.
// Run through tools/bench_table.py for the table of times and errors.
#include "bench_support.h"

namespace {

void register_all() {
    for (char const* suite : {"growth_n1", "growth_lot"}) {
        for (bench::Case const& c : bench::read_cases(suite)) {
            bench::add_probacc2(c);
            bench::add_probacc2_peers(c);
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv, register_all); }
