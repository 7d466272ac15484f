// "PROBACC2": the acceptance probability of a double-sampling plan.
#pragma once

#include <cstdint>

#include "module/host_abi.h"

// The five plan values after truncation, each a whole number in a double.
struct AcceptancePlan {
    double c1;  // acceptance number of the first sample
    double r1;  // rejection number of the first sample
    double c2;  // acceptance number of both samples together
    double n1;  // size of the first sample
    double n2;  // size of the second sample
};

// The evaluation routine the catalogue lists for "PROBACC2".
std::int32_t probacc2_eval(ArgumentFrame* frame, double* result);

// Lot-size (hypergeometric) model: a lot of N items holding D defectives.
std::int32_t lot_size_acceptance(AcceptancePlan const& plan, double D, double N, double* result);

// Binomial model: every item defective with probability p.
std::int32_t binomial_acceptance(AcceptancePlan const& plan, double p, double* result);
