// The PLYX reader: the scan reads the text into zones, then the output
// writes one host record per character, zone by zone in order, adding the
// hyphens of soft hyphens and the dots of leaders. Base heights follow the
// line's base line, which snaps to character bottoms close to it.
#include "module/plyx_reader.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "module/host_code.h"
#include "module/language_select.h"
#include "module/lcs_dump.h"
#include "module/leader_expand.h"
#include "module/plyx_scan.h"

namespace tvk {

namespace {

constexpr uint16_t kMaxSpaces = 0xFFFF;

bool HasNoCode(uint8_t c) { return c == 1 || c == 2 || c == 16 || c == 17 || c == 18; }

bool KeepsBaseLine(uint16_t hostCode) {
  const uint8_t low = static_cast<uint8_t>(hostCode);
  return low == ',' || low == '(' || low == ')' || low == '/' || low == 'Q';
}

void EmitCharacter(PlyxOutput& out, const CharRecord& c) {
  HostCharRecord r{};
  const PlyxRecord& box = c.box;
  r.x = static_cast<uint16_t>(box.Int(0));
  r.y = static_cast<uint16_t>(box.Int(1));
  r.width = static_cast<uint16_t>(int64_t{box.Int(2)} - box.Int(0) + 1);
  r.height = static_cast<uint16_t>(int64_t{box.Int(3)} - box.Int(1) + 1);
  r.style = c.style;
  r.pointSize = c.pointSize;
  r.hostCode = HasNoCode(c.character) ? kHostCodeNone : HostCodeOf(c.character, ScriptCode(), r.sourceCode);
  r.confidence = r.hostCode == kHostCodeNone ? 0xFF : c.confidence;

  if (out.lineBase != 0) {
    if (std::abs(out.lineBase - box.Int(3)) < r.height / 5 && !KeepsBaseLine(r.hostCode))
      out.lineBase = box.Int(3);
    r.baseHeight = static_cast<uint16_t>(out.lineBase - r.y + 1);
  } else {
    r.baseHeight = r.height;
  }

  r.zone = out.zone;
  r.spacesBefore = static_cast<uint16_t>(std::min<int64_t>(c.spacesBefore, kMaxSpaces));
  if (out.leaderGap) r.spacesBefore |= 1;
  if (r.spacesBefore > 0 && !out.records.empty()) out.records.back().flags |= kCharWordEnd;

  if (c.leader) {
    r.flags |= kCharWordEnd;
  } else if (c.lineEnd && !c.softHyphen) {
    r.flags |= kCharLineEnd | kCharWordEnd;
  }
  out.records.push_back(r);
}

// The hyphen of a soft hyphen: a copy of the last record right after it,
// unless that record is a hyphen already. The copy takes no spaces before
// it and no replaced code, which belong to the copied character.
void EmitSoftHyphen(PlyxOutput& out, const CharRecord& c) {
  if (out.records.empty()) return;
  HostCharRecord& last = out.records.back();
  if (last.hostCode == kHostCodeHyphen) {
    if (c.lineEnd) last.flags |= kCharLineEnd;
    return;
  }
  HostCharRecord hyphen = last;
  hyphen.x = static_cast<uint16_t>(last.x + last.width);
  hyphen.spacesBefore = 0;
  hyphen.sourceCode = 0;
  hyphen.hostCode = kHostCodeHyphen;
  hyphen.width = c.font ? static_cast<uint16_t>(int64_t{c.font->Int(4)} * out.page.Int(6) / 25400)
                        : static_cast<uint16_t>(2 * last.height);
  if (c.lineEnd) hyphen.flags |= kCharLineEnd;
  out.records.push_back(hyphen);
}

// Writes one zone's records; false when the record limit stopped the output.
bool EmitZone(PlyxOutput& out, const ZoneRecord& zone) {
  size_t line = 0;
  out.lineBase = zone.lineBases.empty() ? 0 : zone.lineBases[0];
  out.zone = static_cast<uint16_t>(zone.Order());
  for (const auto& c : zone.chars) {
    if (out.Full()) return false;
    if (!c->lineStart) EmitCharacter(out, *c);
    out.leaderGap = false;
    if (c->leader) LeaderExpand(out, *c);
    if (c->softHyphen) {
      if (out.Full()) return false;
      EmitSoftHyphen(out, *c);
    }
    if (c->lineEnd && line + 1 < zone.lineBases.size()) out.lineBase = zone.lineBases[++line];
  }
  return true;
}

}  // namespace

int PlyxReadResults(const uint8_t* text, size_t length, SortedRecordList& zones,
                    std::vector<HostCharRecord>& out, CImage* image, const char* dumpName) {
  out.clear();
  PlyxDocument doc;
  PlyxScan(text, length, zones, doc);

  // The count is an upper bound (leader budgets may be large): reserve no
  // more than the text can plausibly hold and let leaders grow the array.
  out.reserve(static_cast<size_t>(std::min<int64_t>(doc.recordCount, static_cast<int64_t>(length))));
  PlyxOutput o{out, doc.recordCount, doc.page, HostBitmap{}};
  if (image) o.bitmap = HostBitmap{image->LockBitmap(), image->rows, image->bytesPerRow};
  for (const auto& [order, zone] : zones) {
    if (!EmitZone(o, *zone)) break;
  }
  if (image) image->UnlockBitmap();

  if (dumpName && !LcsDumpWrite(std::string(dumpName) + ".lcs", out)) {
    out.clear();
    return 0;
  }
  return 1;
}

}  // namespace tvk
