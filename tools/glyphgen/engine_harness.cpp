// Engine start and glyph preparation for the glyph tools.
#include "tools/glyphgen/engine_harness.h"

#include <cstring>

#include <fstream>
#include <iterator>
#include <vector>

#include "core/prop_tables.h"
#include "core/steps/engine_steps.h"
#include "core/steps/run_steps.h"
#include "core/streams.h"
#include "lang/char_image.h"
#include "lang/lang_services.h"
#include "lang/template_section.h"
#include "recog/recog_services.h"

namespace tvkglyph {

namespace {

// A label image holding the cut's pixels.
tvk::CharLabelImage* ImageFromCut(const GlyphCut& cut) {
  tvk::CharLabelImage* im = nullptr;
  if (tvk::CharImgNew(&im, cut.width, cut.height) != 0) return nullptr;
  // The length comes from the labels, so they must fit the buffer made for width by height.
  std::memcpy(im->pixels, cut.labels.data(), cut.labels.size());
  return im;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Runs a loader over the bytes of a file.
int LoadFile(int (*loader)(const tvk::StreamCallbacks*), std::vector<uint8_t>& bytes) {
  // The stream and its callbacks end with this call, so a loader cannot hold on to them.
  tvk::MemoryStream m;
  m.Setup(bytes.data(), bytes.size(), bytes.size(), 0);
  return loader(&m.Callbacks());
}
}  // namespace

std::string DefaultShapeFile() { return std::string(TVK_SOURCE_DIR) + "/data/latin1.shp"; }

bool EngineStart(const std::string& shapeFile, std::string& error) {
  // Each failure after this point stops the engine again, so a false return leaves the caller
  // nothing to stop.
  if (tvk::EngineInit(0, nullptr) != 0) {
    error = "the engine could not start";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!ReadFile(shapeFile, bytes)) {
    error = "cannot read " + shapeFile;
    tvk::EngineQuit();
    return false;
  }
  // Only negative results are failures here, whereas the template section reader has to return
  // exactly 0.
  if (const int rc = LoadFile(tvk::ShpFileLoad, bytes); rc < 0) {
    error = shapeFile + ": shape file refused (" + std::to_string(rc) + ")";
    tvk::EngineQuit();
    return false;
  }
  return true;
}

bool TemplatesReplace(const std::string& sectionFile, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(sectionFile, bytes)) {
    error = "cannot read " + sectionFile;
    return false;
  }
  // The file is read first, so an unreadable one leaves the loaded templates in place. Once past
  // this line they are gone, even if the new section is refused.
  tvk::TemplatesFree();
  if (const int rc = LoadFile(tvk::TemplateSectionRead, bytes); rc != 0) {
    error = sectionFile + ": section 't' refused (" + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

void EngineStop() { tvk::EngineQuit(); }

void EngineSetResolution(int xDpi, int yDpi) {
  tvk::RecogPageValues().xResolution = xDpi;
  tvk::RecogPageValues().yResolution = yDpi;
  // The image mode is derived from the two resolutions, so all three are set together to stay in
  // step.
  tvk::SettingSet(tvk::kSettingImageMode, tvk::ImageModeForResolution(xDpi, yDpi));
}

bool EngineSetPageLimits(int xDpi, int yDpi) { return tvk::SelectMpdContext(xDpi, yDpi) == tvk::kOk; }

bool PrepareGlyph(const GlyphCut& cut, bool narrowCheck, PreparedGlyph& out) {
  tvk::CharLabelImage* im = ImageFromCut(cut);
  if (!im) return false;
  tvk::ProtoMatcher* m = tvk::ProtoMatcherGet();
  const bool ok = tvk::ProtoPrepare(m, im, narrowCheck) == 1;
  if (ok) {
    // The matcher is shared and its glyph is given up below, so the record is copied by value
    // first. When preparation is refused, out stays unchanged.
    out.glyph = *m->packed;
    out.aspect = m->aspect;
    out.small = m->small != 0;
    out.slant = m->slant;
    tvk::ProtoReleaseGlyph(m);
  }
  tvk::CharImgFree(&im);
  return ok;
}

tvk::Schunk* ChunkFromCut(const GlyphCut& cut) {
  auto* chunk = new tvk::Schunk{};
  // The fields run top, bottom, left, right, and the ends are inclusive: top 5 with height 20
  // gives bottom 24. Values are narrowed to 16 bits, so cuts must lie within that range.
  chunk->box = tvk::Box{static_cast<int16_t>(cut.top), static_cast<int16_t>(cut.top + cut.height - 1),
                        static_cast<int16_t>(cut.left), static_cast<int16_t>(cut.left + cut.width - 1)};
  chunk->memberCount = static_cast<int16_t>(cut.members);
  // The image is null if it could not be made; the chunk is returned all the same.
  chunk->image = ImageFromCut(cut);
  return chunk;
}

void ChunkFree(tvk::Schunk* chunk) {
  if (!chunk) return;
  // The image goes first because the chunk holds the only pointer to it.
  tvk::CharImgFree(&chunk->image);
  delete chunk;
}

}  // namespace tvkglyph
