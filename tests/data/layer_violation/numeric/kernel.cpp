// A kernel that reaches up into the models: the layer check must refuse it.
#include "numeric/kernels.h"
#include "probacc2/probacc2.h"
