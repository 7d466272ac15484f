// Plan analysis that loads the module itself and draws its own picture: the
// layer check must refuse both includes, and pass the two below.
#include "host/refhost.h"
#include "numeric/kernels.h"
#include "render/svg_plot.h"
#include "text/numbers.h"
