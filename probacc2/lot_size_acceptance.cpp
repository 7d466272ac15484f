// Placeholder until the model lands.
#include "probacc2/probacc2.h"

std::int32_t lot_size_acceptance(AcceptancePlan const&, double, double, double*) { return STATUS_BAD_ARGUMENT; }
