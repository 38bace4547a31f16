// The active character set the glyph tools classify with: every printable
// code of code page 1252, with letter, digit and case-partner attributes.
#pragma once

namespace tvkglyph {

// Fills the engine's character query table.
void SetLatinCharset();

}  // namespace tvkglyph
