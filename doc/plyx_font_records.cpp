// The producer's font records: 'c' where a word's font differs from its
// zone's current font, and 'f' for every font named so, with the page's
// font attributes settled first by the word source's font pass.
#include <cstdio>
#include <cstring>

#include "doc/plyx_command.h"
#include "doc/plyx_producer.h"
#include "doc/plyx_receiver.h"

namespace tvk {

namespace {

// The family letter with "C" for condensed (or large sans) print and "E"
// for expanded print.
void FontName(const FontView& f, char* name, size_t size) {
  const char* width = "";
  if (f.widthPercent < 80 || (f.pointSize >= 20 && !f.serif)) width = "C";
  else if (f.widthPercent > 140) width = "E";
  std::snprintf(name, size, "%s%s", f.family, width);
}

uint8_t StyleLetter(const FontView& f) {
  if (f.bold) return f.italic ? 'T' : 'B';
  return f.italic ? 'I' : 'R';
}

}  // namespace

void PlyxEmitFontChange(PlyxZoneEntry& entry, int font) {
  FontView view{};
  if (font < 1 || font >= kPlyxFontIds || !PlyxWordSourceGet().FontGet(font, &view)) return;
  ProducerPageState().fontInUse[font] = true;
  PlyxCmdBegin('c');
  PlyxArgInt(font);
  PlyxReceive(PlyxCmd());
  entry.currentFont = static_cast<uint16_t>(font);
}

void PlyxEmitFonts() {
  WordSource& source = PlyxWordSourceGet();
  source.FontsFinish();
  for (int id = 1; id < kPlyxFontIds; ++id) {
    FontView f{};
    if (!ProducerPageState().fontInUse[id] || !source.FontGet(id, &f)) continue;
    char name[sizeof f.family + 2];
    FontName(f, name, sizeof name);
    PlyxCmdBegin('f');
    PlyxArgInt(id);
    PlyxCmdArg(name, kArgString);
    PlyxArgChar(StyleLetter(f));
    PlyxArgChar(f.serif ? 'q' : 's');
    PlyxArgInt(f.pitch);
    PlyxArgChar(f.fixedPitch ? 'F' : 'V');
    for (int32_t m : f.metric) PlyxArgInt(m);
    PlyxArgInt(f.pointSize);
    PlyxArgInt(f.widthPercent);
    PlyxReceive(PlyxCmd());
  }
}

}  // namespace tvk
