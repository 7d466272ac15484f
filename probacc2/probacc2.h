// "PROBACC2": the acceptance probability of a double-sampling plan, as plain
// functions of the argument values. The module reads the host's frame and
// passes the values here; nothing in this layer sees the host's records.
#pragma once

#include <cstdint>

#include "numeric/kernel_lanes.h"

// The outcome of one evaluation.
struct Probacc2Outcome {
    std::int32_t status;   // STATUS_OK, STATUS_BAD_ARGUMENT or STATUS_INVALID_ARGUMENT
    double value;          // the probability, a partial sum or MISSING_VALUE
    int refused_position;  // with STATUS_INVALID_ARGUMENT the refused argument (1-based), else 0
};

// values[0..count-1], count 6 (binomial model: c1, r1, c2, n1, n2, p) or 7
// (lot-size model: c1, r1, c2, n1, n2, D, N).
Probacc2Outcome evaluate_probacc2(double const* values, int count);
// The same on a chosen kernel path (the tests and fuzzers compare the paths;
// evaluate_probacc2 takes default_kernel_path()). Every path gives the same
// outcome, bit for bit.
Probacc2Outcome evaluate_probacc2_on(double const* values, int count, KernelPath path);

// The five plan values after truncation, each a whole number in a double.
struct AcceptancePlan {
    double c1;  // acceptance number of the first sample
    double r1;  // rejection number of the first sample
    double c2;  // acceptance number of both samples together
    double n1;  // size of the first sample
    double n2;  // size of the second sample
};

// The models, on the kernel path given (evaluate_probacc2 passes
// default_kernel_path(); every path gives the same bits and status).
// Lot-size (hypergeometric) model: a lot of N items holding D defectives.
std::int32_t lot_size_acceptance_on(AcceptancePlan const& plan, double D, double N, KernelPath path, double* result);
// Binomial model: every item defective with probability p.
std::int32_t binomial_acceptance_on(AcceptancePlan const& plan, double p, KernelPath path, double* result);
