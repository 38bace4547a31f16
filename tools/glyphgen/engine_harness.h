// The engine as the glyph tools use it: started as the module starts it,
// with a shape file loaded (its character set, the pattern table, the
// glyph-scaling context and the prototype matcher), and glyph preparation
// through the engine's own ProtoPrepare.
#pragma once

#include <string>

#include "lang/proto_match.h"
#include "tools/glyphgen/sample_cut.h"

namespace tvkglyph {

// The committed shape file of the source tree.
std::string DefaultShapeFile();
// Starts the engine and loads the shape file; false with a reason.
bool EngineStart(const std::string& shapeFile, std::string& error);
// Replaces the loaded templates by a section 't' body read from a file.
bool TemplatesReplace(const std::string& sectionFile, std::string& error);
void EngineStop();
// The page resolutions the shape check scales by, and the image mode
// setting that goes with them (3 below 230 dpi).
void EngineSetResolution(int xDpi, int yDpi);
// The page limits the engine sets for a page of the resolutions (the
// small-text height and the minimum character height the classifiers
// read), after EngineSetResolution; false when the engine refuses.
bool EngineSetPageLimits(int xDpi, int yDpi);

// A glyph as the template classifier sees it after pass-1 preparation.
struct PreparedGlyph {
  tvk::GlyphRecord glyph{};
  int aspect = 0;  // aspect byte
  bool small = false;
  int slant = 0;
};

// Prepares a cut glyph: false when the engine refuses it.
bool PrepareGlyph(const GlyphCut& cut, bool narrowCheck, PreparedGlyph& out);
// The cut as a chunk with its label image, for the classifier; the image
// is the caller's until ChunkFree.
tvk::Schunk* ChunkFromCut(const GlyphCut& cut);
void ChunkFree(tvk::Schunk* chunk);

}  // namespace tvkglyph
