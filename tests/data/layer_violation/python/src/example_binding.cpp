// A binding that reads its options through the tool's option table: the
// layer check must refuse the first include, and pass the second.
#include "cli/options/options.h"
#include "answers/oc.h"
