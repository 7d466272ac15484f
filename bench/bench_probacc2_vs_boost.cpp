// PROBACC2 through its evaluation routine (probacc2_eval with a filled
// argument frame) against the same double-sampling probability computed with
// Boost.Math's binomial and hypergeometric distributions, for the "probacc2"
// plans of bench/data/reference.txt: small (n up to 50), typical (n from 50
// to 500) and large (n up to 10^5), lot sizes from 100 to 10^6, each plan at
// five points along its operating characteristic.
// Run through tools/bench_table.py for the table of times and errors.
#include "bench_support.h"

namespace {

void register_all() {
    for (bench::Case const& c : bench::read_cases("probacc2")) {
        bench::add_probacc2(c);
        bench::add_probacc2_peers(c);
    }
}

}  // namespace

int main(int argc, char** argv) { return bench::run(argc, argv, register_all); }
