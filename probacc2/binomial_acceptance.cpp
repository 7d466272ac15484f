// Placeholder until the model lands.
#include "probacc2/probacc2.h"

std::int32_t binomial_acceptance(AcceptancePlan const&, double, double*) { return STATUS_BAD_ARGUMENT; }
