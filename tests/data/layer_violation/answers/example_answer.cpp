// An answer that loads the module past the module source and writes through
// a command's output: the layer check must refuse both, and pass the first.
#include "render/plan_json.h"
#include "host/refhost.h"
#include "cli/io/output.h"
