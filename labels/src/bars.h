// The bars of a label's bar code, drawn into a Cairo context.
#pragma once

#include <tavimo/labels/layout.h>

typedef struct _cairo cairo_t;

namespace tavimo::labels {

void drawBars(cairo_t* cr, const LabelDrawing& label);

} // namespace tavimo::labels
