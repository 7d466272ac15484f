// The documented accuracy of PROBACC2: the largest absolute error of a
// result against the exact probability, by model and size (the first sample
// size n1 in the binomial model, the lot size N in the lot-size model). The
// README's accuracy table shows these rows; a test checks that it does.
// probacc2 verify judges every reference value by them.
#pragma once

#include <span>

#include "plans/plan.h"

namespace plans {

struct AccuracyRow {
    ModelKind model;
    double max_size;  // the row holds for sizes up to this one
    double bound;     // the largest absolute error allowed
};

inline constexpr AccuracyRow ACCURACY[] = {
    {ModelKind::Binomial, 100, 1e-13},
    {ModelKind::Binomial, 1000, 1e-12},
    {ModelKind::Binomial, 1e4, 1e-11},
    {ModelKind::Binomial, 1e6, 1e-9},
    {ModelKind::Binomial, 1e7, 3e-8},
    {ModelKind::Binomial, 2147483647, 2e-5},
    {ModelKind::LotSize, 1000, 5e-12},
    {ModelKind::LotSize, 1e4, 5e-11},
    {ModelKind::LotSize, 1e5, 1e-9},
    {ModelKind::LotSize, 1e7, 3e-8},
    {ModelKind::LotSize, 2147483647, 2e-5},
};

// The bound of the first row of the model that holds for the size; the
// last row's bound beyond it.
double accuracy_bound(ModelKind model, double size);

// The size the accuracy of a PROBACC2 call depends on: n1 for six
// arguments, N for seven.
double accuracy_size(double const* args, int count);

}  // namespace plans
