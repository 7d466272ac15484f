// A command that reaches the reference host past the module session: the
// layer check must refuse it.
#include "cli/module_session.h"
#include "host/refhost.h"
