// Area-coverage scaling of a character label image to a target size: a
// target pixel is set when the source ink covers at least a fraction of it
// that depends on the source's ink percentage (the context's tables A and
// B). The template classifier scales glyphs to its grid with it and the
// feature extractor enlarges tiny images.
#pragma once

#include "lang/char_image.h"
#include "lang/glyph_scale.h"

namespace tvk {

// Scales source onto target (its width and height stay as they are; its
// pixels become 0 or 1). 1 when the target was drawn, 0 when the source
// has no ink (target untouched), -130 when the work arrays cannot grow.
int GlyphAreaScale(GlyphScaleCtx* ctx, const CharLabelImage* source, CharLabelImage* target);

}  // namespace tvk
