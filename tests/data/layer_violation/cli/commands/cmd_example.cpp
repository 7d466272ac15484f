// A command that reaches the reference host past the module source: the
// layer check must refuse it.
#include "answers/module_source.h"
#include "host/refhost.h"
