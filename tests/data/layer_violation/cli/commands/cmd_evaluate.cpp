// A command that goes through the answers layer yet draws for itself: the
// layer check must refuse the first include, and pass the second.
#include "render/svg_plot.h"
#include "answers/evaluate.h"
