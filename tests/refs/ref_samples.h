// Reference records fed from chunk samples the way the word step feeds
// them, for the tests of the records and of the checks that read them.
#pragma once

#include <initializer_list>

#include "recog/ref_lines.h"

namespace tvk {

struct Sample {
  uint16_t cls;  // the chunk's position class
  int top, bottom;
};

// Feeds usable chunks as the record build does: every top into band 0,
// exact cap and x-height tops into their bands, letters into band 6;
// every bottom into band 5, exact baseline and descender bottoms into
// their bands. Answers the AND of the classes.
inline uint16_t Feed(WordRefRecord* r, std::initializer_list<Sample> chunks) {
  RefRecordReset(r);
  uint16_t all = kPosAttributeMask;
  for (const Sample& s : chunks) {
    const int h = s.bottom - s.top;
    RefBandAddTop(&r->band[kBandTops], s.top, h);
    if ((s.cls & kPosTopMask) == kPosTopCap) RefBandAddTop(&r->band[kBandCap], s.top, h);
    if ((s.cls & kPosTopMask) == kPosTopX) RefBandAddTop(&r->band[kBandX], s.top, h);
    RefBandAddTop(&r->band[kBandLetterTops], s.top, h);
    RefBandAddBottom(r, kBandBottoms, s.bottom, h);
    if ((s.cls & kPosBottomMask) == kPosBottomBaseline) RefBandAddBottom(r, kBandBaseline, s.bottom, h);
    if ((s.cls & kPosBottomMask) == kPosBottomDescender) RefBandAddBottom(r, kBandDescender, s.bottom, h);
    all &= s.cls;
  }
  return all;
}

inline constexpr uint16_t kSmall = kPosTopX | kPosBottomBaseline;        // o c s x
inline constexpr uint16_t kCapital = kPosTopCap | kPosBottomBaseline;    // O C S X
inline constexpr uint16_t kEither = kSmall | kCapital;                   // a chunk read both ways
inline constexpr uint16_t kDescending = kPosTopX | kPosBottomDescender;  // p

// "Ha" read by a borrowed record: two top levels split by the letter tops,
// one bottom level that excludes nothing (not the word's own).
inline WordRefRecord CapAndSmallRecord() {
  WordRefRecord r;
  const uint16_t cls = Feed(&r, {{kCapital, 90, 120}, {kSmall, 100, 120}});
  RefRecordSettle(&r, cls, false, {0, 0}, false);
  return r;
}

}  // namespace tvk
