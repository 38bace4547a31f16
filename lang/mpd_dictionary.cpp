// Matching, learning, pruning and the page-part ends of the adaptive glyph
// dictionary.
#include "lang/mpd_dictionary.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "lang/char_image.h"
#include "lang/grid_match.h"
#include "lang/lang_services.h"
#include "lang/mpd_pools.h"
#include "raster/count_vectors.h"
#include "records/char_classes.h"
#include "records/guesses.h"

namespace tvk {

namespace {

constexpr int kSoftHyphen = 173;
constexpr uint32_t kTaggedClasses =
    kClassLetter | kClassDigitLike | kClassHyphen;  // letters and classes 0x4, 0x8
// Doubles as the distance handed on when neither a candidate nor a linked entry exists.
constexpr int kCompareLimit = 300;
constexpr int kCandidates = 3;
// Used in two ways: a linked entry is retried only below this distance, and a labelled candidate
// is refused when it lies this much or more behind the best one.
constexpr int kNearDistance = 81;
constexpr int kMaxGlyphWidth = 400;
constexpr int kRunTextLimit = 3;  // a run holds fewer characters than this
constexpr int kTextChars = kGuessTextBytes - 1;

MpdContext g_mpd[kMpdContexts];
MpdContext* g_current;
// Counts the glyphs matched and stamps lastMatch, so the entry with the smallest stamp is the one
// unused for longest.
uint32_t g_sequence;

bool SameText(const char* a, const char* b) { return std::strncmp(a, b, 5) == 0; }

// One bucket spans four widths: 8 to 11 give index 2 before clamping, and the last bucket also
// takes everything wider.
MpdEntry** BucketOf(MpdContext& c, int width) {
  return &c.buckets[std::clamp(width / 4, 0, kMpdBuckets - 1)];
}

// Drops the bucket heads without freeing what they point to, so a context that may hold entries
// must go through MpdFreeAll first. The minima start high and the maxima at 0 so that the first
// glyph learnt sets all four.
void ContextClear(MpdContext& c) {
  c.labelTotal = 0;
  c.liveLabels = 0;
  c.maxHeight = c.maxWidth = 0;
  c.minHeight = c.minWidth = 32767;
  c.imageMode = c.xResolution = c.yResolution = 0;
  c.selected = false;
  std::fill(std::begin(c.buckets), std::end(c.buckets), nullptr);
}

void MpdFreeAll() {
  for (MpdContext& c : g_mpd)
    for (MpdEntry*& head : c.buckets)
      while (head) {
        MpdEntry* next = head->next;
        MpdEntryFree(head);
        head = next;
      }
}

void MpdContextsInit() {
  for (MpdContext& c : g_mpd) ContextClear(c);
  g_current = nullptr;
  g_sequence = 0;
  MpdCountersReset();
}

// Compares the member count and the sum of the members' loops, the same sum MpdLearn stores. A
// glyph without combs, such as a merged run, is judged by the count alone.
bool MpdSameShape(const Schunk& c, const MpdEntry& e) {
  if (c.memberCount != e.memberCount) return false;
  if (!c.firstComb) return true;
  uint16_t sum = 0;
  for (const Comb* m = c.firstComb; m; m = m->next) sum += m->fragment->loops;
  return sum == e.memberSizeSum;
}

// A null a means the entry lacks the reading's label, which is then attached. If that fails, the
// guess is not marked as a dictionary match.
void MpdAccept(MpdEntry* e, int32_t d, MpdAlter* a, Guess* g, int mode, int32_t tag) {
  ++e->hits;
  e->lastMatch = g_sequence;
  if (a) {
    MpdAlterConfirm(a, mode, tag, g->confidence);
  } else if (!MpdAlterAttach(e, g, mode, tag)) {
    return;
  }
  g->sources |= kSourceDictionary;
  g->entry = e;
  g->matchValue = static_cast<uint16_t>(std::min<int32_t>(d, 65535));
}

// Unlinks label a from entry e; the context's live count drops.
void MpdAlterRemove(MpdContext& c, MpdEntry* e, MpdAlter* a) {
  // p points at the link rather than the label, so the first label unlinks like any other.
  for (MpdAlter** p = &e->labels; *p; p = &(*p)->next)
    if (*p == a) {
      *p = a->next;
      MpdAlterFree(a);
      --c.liveLabels;
      return;
    }
}

bool SameReading(const MpdAlter& a, const MpdAlter& b) {
  return a.attributes[0] == b.attributes[0] && a.attributes[1] == b.attributes[1] && SameText(a.text, b.text);
}

// Returns the label that stays in the comparison (a, or y when a went).
MpdAlter* PruneAgainst(MpdContext& c, MpdEntry* ea, MpdAlter* a, MpdEntry* ey) {
  // Compares a with each label of ey; of two equal readings the weaker goes, but only when its
  // confidence is below 30. With a at 25 and y at 40, a is removed and y carries on in its place,
  // owned by ey. On equal confidence y goes.
  for (MpdAlter* y = ey->labels; y && a;) {
    MpdAlter* next = y->next;
    if (SameReading(*a, *y)) {
      if (y->confidence <= a->confidence && y->confidence < 30) {
        MpdAlterRemove(c, ey, y);
      } else if (y->confidence > a->confidence && a->confidence < 30) {
        MpdAlterRemove(c, ea, a);
        ea = ey;
        a = y;
      }
    }
    y = next;
  }
  return a;
}

// Pruning can take an entry's last label, and such an entry no longer stands for any reading.
// After an unlink p stays put, because it already points at the following entry.
void FreeLabelless(MpdContext& c) {
  for (MpdEntry*& head : c.buckets)
    for (MpdEntry** p = &head; *p;) {
      if ((*p)->labels) {
        p = &(*p)->next;
        continue;
      }
      MpdEntry* dead = *p;
      *p = dead->next;
      MpdEntryFree(dead);
    }
}

void MpdPagePrune(MpdContext& c) {
  // Each label meets only the entries after its own, in the same bucket and then in the wider
  // ones, so a pair of entries is not compared twice.
  for (int b = 0; b < kMpdBuckets; ++b)
    for (MpdEntry* e = c.buckets[b]; e; e = e->next)
      for (MpdAlter* a = e->labels; a;) {
        MpdAlter* next = a->next;
        MpdAlter* kept = a;
        MpdEntry* owner = e;
        for (int b2 = b; b2 < kMpdBuckets && kept; ++b2)
          for (MpdEntry* y = b2 == b ? e->next : c.buckets[b2]; y && kept; y = y->next) {
            MpdAlter* before = kept;
            kept = PruneAgainst(c, owner, kept, y);
            // A changed label now lives in y, and a later removal must unlink it from that entry's
            // list.
            if (kept != before) owner = y;
          }
        // Only later entries lose labels besides a, so next is still live.
        a = next;
      }
  FreeLabelless(c);
}

// Frees the least recently matched entry, low-confidence ones first.
bool FreeOldest(bool lowOnly) {
  // Holds the address of the link to the oldest entry, so it can be unlinked from whichever bucket
  // it is in.
  MpdEntry** victim = nullptr;
  for (MpdContext& c : g_mpd)
    for (MpdEntry*& head : c.buckets)
      for (MpdEntry** p = &head; *p; p = &(*p)->next) {
        const MpdEntry& e = **p;
        // Only the first label is judged. An entry without labels counts as low-confidence, while
        // 60 or more, which a single mode 2 confirmation guarantees, protects it in this pass.
        if (lowOnly && e.labels && e.labels->confidence >= 60) continue;
        if (!victim || e.lastMatch < (*victim)->lastMatch) victim = p;
      }
  if (!victim) return false;
  MpdEntry* dead = *victim;
  *victim = dead->next;
  MpdEntryFree(dead);
  return true;
}

// Stops one below the cap at the latest, leaving room for another entry. Well-confirmed entries
// are given up only once no low-confidence one is left.
void MpdCapEntries() {
  while (MpdEntryTotal() >= kMpdEntryCap)
    if (!FreeOldest(true) && !FreeOldest(false)) return;
}

MpdAlter* AlterCopy(const MpdAlter& from) {
  MpdAlter* a = MpdAlterNew(1);
  if (!a) return nullptr;
  *a = from;
  // The struct copy also brought over the page label's link and flag, so both are set anew;
  // PromoteLabels links the copy in itself.
  a->next = nullptr;
  a->documentFlag = 1;
  return a;
}

// Replaces the page labels of e by document copies; a label whose copy
// cannot be made stays page-level and is reported by the failure count.
void PromoteLabels(MpdEntry* e) {
  for (MpdAlter** p = &e->labels; *p; p = &(*p)->next) {
    if ((*p)->documentFlag) continue;
    MpdAlter* copy = AlterCopy(**p);
    if (!copy) continue;
    // The link must be taken over before the old label is freed.
    copy->next = (*p)->next;
    MpdAlterFree(*p);
    *p = copy;
  }
}

// Moves a page entry to document storage in place of the original.
void PromoteEntry(MpdEntry** slot) {
  MpdEntry* page = *slot;
  MpdEntry* doc = MpdEntryNew(1);
  GridTemplate* t = page->gridTemplate ? GridTemplateCopy(*page->gridTemplate, 1) : nullptr;
  // Both allocations are checked before the page entry is touched, so a failure leaves the list as
  // it was.
  if (!doc || (page->gridTemplate && !t)) {
    if (doc) MpdEntryFree(doc);
    GridTemplateFree(t);
    return;  // stays page-level; still a consistent entry
  }
  // The copied next pointer keeps the rest of the bucket attached once doc takes over the slot.
  MpdEntry keep = *page;
  *doc = keep;
  doc->documentFlag = 1;
  doc->gridTemplate = t;
  // The labels now belong to doc, so the page entry must let go of them before it is freed. Its
  // template was copied, not moved, and stays with it.
  page->labels = nullptr;
  MpdEntryFree(page);
  *slot = doc;
  PromoteLabels(doc);
}

void MpdPromote() {
  for (MpdContext& c : g_mpd)
    for (MpdEntry*& head : c.buckets)
      for (MpdEntry** p = &head; *p; p = &(*p)->next)
        if ((*p)->documentFlag) PromoteLabels(*p);
        else PromoteEntry(p);
}

// Text and attributes of the glyph that chunks [first, end) form together:
// their texts in order, the attributes of the first reading that has both.
void MergedReading(const Schunk* first, const Schunk* end, Guess* g) {
  // The merged reading is only as sure as its weakest part: confidences 300 and 120 give 120. The
  // texts are appended without a terminator, so g must come in zeroed.
  int n = 0, lowest = 1000;
  for (const Schunk* x = first; x != end; x = x->next) {
    const Guess& r = *x->firstGuess;
    for (int i = 0; i < kTextChars && r.text[i] && n < kTextChars; ++i) g->text[n++] = r.text[i];
    if ((!g->attributes[0] || !g->attributes[1]) && r.attributes[0] && r.attributes[1]) GuessAttrCopy(g, &r);
    lowest = std::min<int>(lowest, r.confidence);
  }
  g->confidence = static_cast<uint16_t>(lowest);
}

// Label image over the union of the members' boxes: 1 wherever a member
// has ink. False when the image cannot be had.
bool MergedImage(const Schunk* first, const Schunk* end, Schunk* out) {
  Box box = first->box;
  for (const Schunk* x = first->next; x != end; x = x->next) BoxUnion(&box, x->box);
  const int w = box.Width(), h = box.Height();
  if (CharImgNew(&out->image, w, h) != 0) return false;
  out->box = box;
  CharLabelImage& img = *out->image;
  // Only ink is written below, so the gaps between members must already be 0.
  std::fill(img.pixels, img.pixels + size_t(w) * h, uint8_t{0});
  for (const Schunk* x = first; x != end; x = x->next) {
    const CharLabelImage& m = *x->image;
    // An image may differ in size from its box; taking the smaller of the two keeps reads inside
    // the member and writes inside the union.
    const int mw = std::min<int>(m.width, x->box.Width());
    const int mh = std::min<int>(m.height, x->box.Height());
    // Pixels move by the member's offset in the union: if its box starts 5 columns right of the
    // union's left edge, its column 0 lands in column 5.
    for (int y = 0; y < mh; ++y)
      for (int c = 0; c < mw; ++c)
        if (m.pixels[size_t(y) * m.width + c])
          img.pixels[size_t(y + x->box.top - box.top) * w + (c + x->box.left - box.left)] = 1;
  }
  return true;
}

}  // namespace

MpdContext* MpdContextTable() { return g_mpd; }
MpdContext* MpdCurrentGet() { return g_current; }
void MpdCurrentSet(MpdContext* context) { g_current = context; }

int MpdCreatePools() {
  MpdContextsInit();
  GridMatchCellsInit();
  GridMatchInit();
  return 0;
}

void MpdReset() {
  // Must come first, since the initialisation clears the bucket heads and the entries could no
  // longer be reached.
  MpdFreeAll();
  MpdContextsInit();
}

// Without a mode 2 confirmation the result stays at 59 or less: one mode 1 confirmation, no extra
// and no penalty give (1 + 15) * 2 = 32. With one it stays between 60 and 100 whatever the
// penalty: one such confirmation gives 60, two give (2 + 14) * 4 = 64. Pruning and eviction rely
// on these bands.
void MpdAlterConfidence(MpdAlter* a) {
  const uint16_t c1 = static_cast<uint16_t>(a->mode1Confirms);
  const uint16_t c2 = static_cast<uint16_t>(a->mode2Confirms);
  const uint16_t x = static_cast<uint16_t>(a->extraCount);
  const uint16_t p = static_cast<uint16_t>(a->penalty);
  int v;
  if (c2 == 0) {
    v = static_cast<uint16_t>((c1 + 15) * 2 + x);
    a->confidence = p >= v ? 0 : static_cast<uint16_t>(std::min(59, v - p));
    return;
  }
  v = c2 == 1 ? 60 : (c2 + 14) * 4;
  v = static_cast<uint16_t>(v + 2 * c1 + x);
  int conf = p >= v ? 0 : std::min(100, v - p);
  a->confidence = static_cast<uint16_t>(std::max(conf, 60));
}

void MpdAlterConfirm(MpdAlter* a, int mode, int32_t tag, int confidence) {
  a->bestGuessConfidence = static_cast<uint16_t>(std::max<int>(a->bestGuessConfidence, confidence));
  if (mode == 2) {
    a->wordTag = -1;
    ++a->mode2Confirms;
  } else if (mode == 1) {
    // The tag remembers a single word: 0 takes tag 7, another 7 or a 0 leaves it, and a 9 turns it
    // into -1 for good.
    if (a->wordTag != -1 && a->wordTag != 0 && tag != 0 && a->wordTag != tag) a->wordTag = -1;
    else if (a->wordTag == 0) a->wordTag = tag;
    ++a->mode1Confirms;
  }
  MpdAlterConfidence(a);
}

// The label goes to the end of the list, so the first label, which eviction and SettleUnmatched
// look at, stays the oldest one left. The guess is linked to e only once the label exists.
bool MpdAlterAttach(MpdEntry* e, Guess* g, int mode, int32_t tag) {
  MpdAlter* a = MpdAlterNew(0);
  if (!a) return false;
  g->entry = e;
  if (g_current) {
    ++g_current->labelTotal;
    ++g_current->liveLabels;
  }
  std::memcpy(a->attributes, g->attributes, 2);
  std::memcpy(a->text, g->text, 5);
  a->bestGuessConfidence = g->confidence;
  a->distanceScale = kMpdNewScale;
  if (mode == 1) {
    a->mode1Confirms = 1;
    a->wordTag = tag;
  } else if (mode == 2) {
    a->wordTag = -1;
    a->mode2Confirms = 1;
  }
  MpdAlter** end = &e->labels;
  while (*end) end = &(*end)->next;
  *end = a;
  MpdAlterConfidence(a);
  return true;
}

// Each label loses confidence, twice as much in mode 1, and its scale drops below the distance
// that misled but not under 100: a scale of 250 becomes 179 at distance 180, and 100 at distance
// 60.
void MpdDemote(MpdEntry* e, int mode, int32_t distance) {
  for (MpdAlter* a = e->labels; a; a = a->next) {
    a->penalty += mode == 1 ? 2 : 1;
    a->distanceScale = std::max(100, std::min(a->distanceScale, distance - 1));
    MpdAlterConfidence(a);
  }
  if (e->hits > 0) --e->hits;
}

MpdAlter* MpdFindAlter(MpdEntry* e, int32_t distance, const Guess* g) {
  if (distance > kCompareLimit) return nullptr;
  // Longer texts need a closer match: at distance 120 a two-character label can still be found, a
  // three-character one cannot.
  if (distance > 80 && std::strlen(g->text) > 2) return nullptr;
  for (MpdAlter* a = e->labels; a; a = a->next)
    if (a->attributes[0] == g->attributes[0] && a->attributes[1] == g->attributes[1] &&
        SameText(a->text, g->text))
      return a;
  return nullptr;
}

MpdEntry* MpdLearn(Schunk* c, Guess* g, int mode, int32_t tag) {
  if (!g_current) return nullptr;
  MpdEntry* e = MpdEntryNew(0);
  if (!e) return nullptr;
  e->lastMatch = g_sequence;
  GridTemplate* t = static_cast<GridTemplate*>(c->gridTemplate);
  // The comparison may already have left a template on the glyph; it is built here only when there
  // is none.
  if (!t) t = GridMatchReduce(*c, 0);
  if (!t) {
    MpdEntryFree(e);
    return nullptr;
  }
  // Ownership passes to the entry, and clearing the glyph's pointer keeps its owner from freeing
  // the template a second time.
  c->gridTemplate = nullptr;
  e->gridTemplate = t;
  e->height = static_cast<uint16_t>(c->box.Height());
  e->width = static_cast<uint16_t>(c->box.Width());
  e->memberCount = static_cast<uint16_t>(c->memberCount);
  for (const Comb* m = c->firstComb; m; m = m->next) e->memberSizeSum += m->fragment->loops;
  if (!MpdAlterAttach(e, g, mode, tag)) {
    MpdEntryFree(e);
    return nullptr;
  }
  // The entry is linked in only after every step that can fail, so a bucket never holds a
  // half-built one.
  MpdEntry** end = BucketOf(*g_current, e->width);
  while (*end) end = &(*end)->next;
  *end = e;
  g->sources |= kSourceDictionary;
  // The guess now points at an entry made from its own glyph, so a later match of the same guess
  // finds its label at distance 0 without a search.
  g->matchValue = 0;
  MpdContext& x = *g_current;
  x.minWidth = std::min(x.minWidth, e->width);
  x.maxWidth = std::max(x.maxWidth, e->width);
  x.minHeight = std::min(x.minHeight, e->height);
  x.maxHeight = std::max(x.maxHeight, e->height);
  return e;
}

namespace {

// The first candidate that holds the reading's label takes the reading
// when it lies near enough to the best candidate; false when none does.
bool AcceptFirstLabelled(MpdEntry* const* cand, const int32_t* dist, int n, Guess* g, int mode, int32_t tag) {
  for (int i = 0; i < n; ++i) {
    MpdAlter* a = MpdFindAlter(cand[i], dist[i], g);
    if (!a) continue;
    const int32_t gap = dist[i] - dist[0];
    // The first candidate holding the label decides, and later ones are not tried. With distances
    // 40 and 75 the gap is 35: refused in mode 1 when the confidence is 401 or more, accepted
    // otherwise.
    if (gap >= kNearDistance || (gap >= 31 && mode == 1 && g->confidence >= 401)) return false;
    MpdAccept(cand[i], dist[i], a, g, mode, tag);
    return true;
  }
  return false;
}

// A reading no entry took: the entry e at distance d takes it when very
// near, of the same shape and not labelled otherwise; else e, labelled
// otherwise, is demoted and the glyph learnt.
void SettleUnmatched(Schunk* c, Guess* g, MpdEntry* e, int32_t d, int mode, int32_t tag) {
  if (e && d < 21 && MpdSameShape(*c, *e) && (!e->labels || e->labels->text[0] == g->text[0])) {
    MpdAccept(e, d, nullptr, g, mode, tag);
    return;
  }
  // An entry that shares the first character but is too far away or of another shape keeps its
  // standing; the glyph is simply learnt beside it.
  if (e && e->labels && e->labels->text[0] != g->text[0]) MpdDemote(e, mode, d);
  MpdLearn(c, g, mode, tag);
}

// Matches the glyph against the dictionary's nearest entries.
void MatchNearest(Schunk* c, Guess* g, MpdEntry* linked, int mode, int32_t tag) {
  MpdEntry* cand[kCandidates];
  int32_t dist[kCandidates];
  const int n = GridMatchCompare(c, kCompareLimit, kCandidates, GridMatchScaleGet(), cand, dist);
  if (AcceptFirstLabelled(cand, dist, n, g, mode, tag)) return;
  // The linked entry steps in only when the comparison finds nothing, with the distance noted on
  // the guess. With neither, e is null and the glyph is learnt.
  MpdEntry* e = n > 0 ? cand[0] : linked;
  const int32_t d = n > 0 ? dist[0] : (linked ? g->matchValue : kCompareLimit);
  SettleUnmatched(c, g, e, d, mode, tag);
}

}  // namespace

void MpdMatchGlyph(Schunk* c, Guess* g, int mode, int32_t tag) {
  if (!g_current || (!c->firstComb && !c->image)) return;
  const int w = c->box.Width(), h = c->box.Height();
  // Glyphs beyond the grid's limits are neither matched nor learnt. These returns come before the
  // soft hyphen is swapped, so none of them leaves the text altered.
  if (w > GridGlyphWidthLimit() || w >= kMaxGlyphWidth || h - 1 > GridGlyphHeightLimit()) return;
  const bool soft = static_cast<uint8_t>(g->text[0]) == kSoftHyphen;
  // Soft and plain hyphens share one label; the caller's text is restored at the end.
  if (soft) g->text[0] = '-';
  // In mode 1 only letters and the word-forming classes keep the word's tag.
  if (mode == 1 && !CharClassTest(static_cast<uint8_t>(g->text[0]), kTaggedClasses)) tag = 0;
  // Raised before matching, so an entry accepted or learnt for this glyph carries the newest
  // stamp.
  ++g_sequence;
  MpdEntry* linked = static_cast<MpdEntry*>(g->entry);
  // A near enough link from an earlier match is tried first and, when its label still fits, saves
  // the search.
  MpdAlter* a = linked && g->matchValue < kNearDistance ? MpdFindAlter(linked, g->matchValue, g) : nullptr;
  if (a) MpdAccept(linked, g->matchValue, a, g, mode, tag);
  else MatchNearest(c, g, linked, mode, tag);
  if (soft) g->text[0] = static_cast<char>(kSoftHyphen);
}

void MpdMatchChunkRun(Schunk* c, int mode, int32_t tag) {
  const Schunk* end = c;
  int taken = 0, chars = 0;
  while (end && end->image && end->image->pixels && end->firstGuess) {
    const int len = static_cast<int>(strnlen(end->firstGuess->text, kTextChars));
    // Tested before the chunk is taken: two one-character chunks join, a third would bring the
    // count to 3 and is left out. end then rests on the first chunk not taken.
    if (chars + len >= kRunTextLimit) break;
    chars += len;
    ++taken;
    // The run goes on only across a cut made through ink; a chunk that ends at a natural gap is
    // still taken, as the last one.
    const bool cutThroughInk = end->flags & kChunkCutRightInk;
    end = end->next;
    if (!cutThroughInk) break;
  }
  // A single chunk has nothing to merge with.
  if (taken < 2) return;
  // Zeroed, so the glyph has no combs and is matched by its image alone. Both it and its guess are
  // temporary: what lasts is the change to the dictionary.
  Schunk merged{};
  Guess g{};
  MergedReading(c, end, &g);
  if (MergedImage(c, end, &merged)) MpdMatchGlyph(&merged, &g, mode, tag);
  // MpdLearn clears this pointer when an entry takes the template, so only one still held by the
  // merged glyph is freed here.
  GridTemplateFree(static_cast<GridTemplate*>(merged.gridTemplate));
  CharImgFree(&merged.image);
}

// Labels attached in the current context since it was cleared; removing labels here does not lower
// the number.
uint32_t MpdLearnedGlyphs() { return g_current ? g_current->labelTotal : 0; }

void MpdPageCommit() {
  if (MpdEntryTotal() == 0) return;
  // Pruning and capping come before promotion so that doomed entries are not copied to document
  // storage first. Pruning covers the current context only, the other two steps all contexts.
  if (g_current) MpdPagePrune(*g_current);
  MpdCapEntries();
  MpdPromote();
}

void MpdPageDiscard() {
  for (MpdContext& c : g_mpd) {
    // Labels go first: a document entry may have gained page labels, and only those must be taken
    // from it.
    for (MpdEntry* head : c.buckets)
      for (MpdEntry* e = head; e; e = e->next)
        for (MpdAlter** p = &e->labels; *p;) {
          if ((*p)->documentFlag) {
            p = &(*p)->next;
            continue;
          }
          MpdAlter* dead = *p;
          *p = dead->next;
          MpdAlterFree(dead);
          --c.liveLabels;
        }
    for (MpdEntry*& head : c.buckets)
      for (MpdEntry** p = &head; *p;) {
        // An entry survives only if it is document-level and still has a label after the first
        // pass.
        if ((*p)->documentFlag && (*p)->labels) {
          p = &(*p)->next;
          continue;
        }
        MpdEntry* dead = *p;
        *p = dead->next;
        MpdEntryFree(dead);
      }
  }
}

}  // namespace tvk
