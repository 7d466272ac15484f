// A picture that computes its own curve: the layer check must refuse the
// first include, and pass the second.
#include "plans/acceptance_source.h"
#include "plans/oc_curve.h"
