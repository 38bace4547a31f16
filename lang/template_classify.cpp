// Template classification: glyph preparation per pass, class walks (tree
// search or linear scan), candidate confidences, finishing and the
// filtered bucket classifier. The walk state is module-level.
#include "lang/template_classify.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "core/regions.h"
#include "core/state_vars.h"
#include "lang/charset.h"
#include "lang/glyph_scale.h"
#include "lang/lang_services.h"
#include "lang/template_distance.h"
#include "lang/template_scan.h"
#include "records/char_extra_bits.h"
#include "records/page_values.h"

namespace tvk {

namespace {

// Settings and state variables the classifier reads.

constexpr int kTreeRootWeight = 100000;
constexpr int kTreeMinShare = 101;  // of 1024
constexpr int kSmallTextLineHeight = 11;
constexpr int kBuckets = 75;
constexpr int kBucketWindow = 40;

// Base thresholds, maximum leaves and leaf fractions (per 512) by mode.
constexpr int kBaseFull[6] = {0, 8, 12, 10, 16, 20}, kBasePlain[6] = {0, 6, 10, 6, 12, 16};
constexpr int kLeavesFull[6] = {5, 5, 5, 6, 7, 8}, kLeavesPlain[6] = {1, 1, 1, 1, 1, 1};
constexpr int kLeafFraction[6] = {51, 51, 51, 26, 26, 26};
// Aspect penalties in per mille by the excess difference.
constexpr int kAspectPenalty[8] = {1000, 885, 840, 790, 745, 560, 500, 400};

// The glyph and line context of one pass.
struct PassContext {
  int glyphWidth = 0, glyphHeight = 0;
  int minHyphenWidth = 5;
  int aspectClass = 0;
  bool lineFlag = false, big = false, dbl = false, narrowCheck = false;
  bool pass2 = false, thinBest = false;
  bool smallGlyph = false;  // too low for letters and digits
};

// Walk state.
struct WalkState {
  const TemplateClass* cls = nullptr;
  int classId = 0;
  int base = 0;
  ProtoTreeNode* search = nullptr;
  const uint8_t* active = nullptr;  // active presence table of the walk
  const uint8_t* scores = nullptr;  // pattern table of the walk
  // The class's scan list and the glyph as distance rows, used when the
  // class has a scan form and the table scores big-endian blocks.
  TemplateScanList list;
  uint64_t glyphRows[kTemplateRows] = {};
  bool rows = false;
};

int g_acceptFloor = 160;
WalkState g_walk;

// Equivalence map of the filtered classifier and the load it was built for.
int16_t g_equiv[256];
uint32_t g_equivLoad = ~0u;

// What TemplateClassifyChunk prepared, kept for reuse calls.
struct SavedGlyph {
  bool prepared = false;
  GlyphRecord glyph{};
  uint8_t aspect = 0;
  uint16_t slant = 0, small = 0;
  PassContext ctx;
} g_saved;

bool TablesFull() { return SettingGet(kSettingFullRecognition) != 0; }
bool ImageModeLow() { return SettingGet(kSettingImageMode) == kImageModeLowResolution; }

// The networks' activation table entry i: trunc(502 tanh(3i / 512)), capped at 499.
int Activation(int i) {
  static int table[512];
  static bool built = false;
  if (!built) {
    for (int k = 0; k < 512; ++k)
      table[k] = std::min(499, static_cast<int>(502.0 * std::tanh(3.0 * k / 512.0)));
    built = true;
  }
  return table[i];
}

// Letters and digits, which finishing removes from glyphs too small for them.
// Extra-word bits of a code without template: borrow the partner's, or 'I'.

bool CharIsActive(int code) {
  const uint8_t* active = CharActiveTable();
  return active && code >= 0 && code < kCharCodes && active[code];
}

bool IsThinChar(int code) { return code == 'l' || code == 'i' || code == '1' || code == 't'; }

// ---- Glyph context ---------------------------------------------------------

PassContext TemplatePassContext(const Schunk* chunk, const WordChunk* word, int mode, bool chunkForm) {
  PassContext p;
  p.glyphWidth = chunk->box.Width();
  p.glyphHeight = chunk->box.Height();
  p.smallGlyph = p.glyphHeight < std::max(6, RecogPageValues().minCharHeight);
  const TextLine* line = word ? word->line : nullptr;
  if (!line) return p;
  const int H = line->spacing.height;
  const int smallText = RecogPageValues().smallTextHeight;
  p.minHyphenWidth = chunkForm || mode < 2 ? H / 4 : H / 5;
  // The measured pitch: the line kind the word pipeline stores later leaves it.
  p.lineFlag = line->spacing.pitchMeasured == kPitchFixed;
  p.big = H >= smallText || (word->zoneId && RegionPropGet(word->zoneId, kRpType) == kZoneKindBigText);
  p.dbl = H >= 2 * smallText;
  if (p.dbl) p.narrowCheck = 2 * H > 5 * line->spacing.width;
  else p.narrowCheck = !chunkForm && 3 * p.glyphWidth < p.glyphHeight;
  return p;
}

bool TemplateSmallTextTest(const ProtoMatcher* m, const WordChunk* word, int glyphHeight) {
  if (ImageModeLow()) return true;
  if (!word || !word->line || !m->small) return false;
  const int H = word->line->spacing.height;
  return H <= kSmallTextLineHeight && glyphHeight < 2 * H;
}

// ---- Candidates ------------------------------------------------------------

// What the candidates of a pass found so far tell about its finishing: the
// smallest aspect difference of any of them, and a floor under the best
// confidence finishing will give (every one's confidence under the largest
// aspect penalty it can still get). A candidate whose confidence is below
// half that floor can neither be kept nor be the best, and the gap stands
// for it in finishing, so the listed scan leaves it out.
struct PassBound {
  int gap = 16;
  int bestFloor = 0;
};
PassBound g_bound;

// The candidates of the current pass in the order they were found, after
// the list's earlier candidates in reverse list order: reversed, the list
// that adding each candidate at the list's head builds. Finishing works
// here and allocates list entries for the survivors only.
std::vector<TemplateCand> g_pending;

// Starts the pass's candidates with the list's, which finishing frees.
void TemplatePendingStart(const TemplateCandList* list) {
  g_pending.clear();
  for (const TemplateCand* c = list->first; c; c = c->next) g_pending.push_back(*c);
  std::reverse(g_pending.begin(), g_pending.end());
}

// code: the node's code with its variant bits.
void TemplateCandAdd(const TemplateNode* node, int code, int number, int classId, int d, int confidence) {
  g_pending.push_back(TemplateCand{nullptr, node, static_cast<uint16_t>(code),
                                   static_cast<uint16_t>(confidence), static_cast<uint16_t>(d),
                                   static_cast<uint16_t>(classId), static_cast<uint16_t>(number), 0});
}

int NodeAspect(const TemplateNode* n) { return n->shape & kNodeAspectMask; }

// The aspect difference up to which finishing leaves a node's candidate
// unpenalized whatever the smallest difference of the list.
int AspectFreeDifference(int shape, const PassContext& p) {
  return std::max(p.lineFlag ? 3 : 0, (shape >> 5) & 3);
}

// True when finishing removes the code from a glyph of the pass's height.
bool TemplateSmallRemoves(int code, const PassContext& p) {
  return p.smallGlyph &&
         (CharClassTest(code, kClassLetterOrDigit) || (p.glyphHeight < 4 && code != '.' && code != '-'));
}

inline bool TemplateHyphenFits(int code, const PassContext& p) {
  return code != '-' || p.glyphWidth >= p.minHyphenWidth;
}

inline bool TemplateShapeFits(int code, int shape, const PassContext& p) {
  return TemplateHyphenFits(code, p) && TemplateAspectFits(p.aspectClass, shape);
}

inline bool TemplateShapeFits(const TemplateNode* node, const PassContext& p) {
  return TemplateShapeFits(node->glyph.code & kTemplateCodeMask, node->shape, p);
}

// 2^32 / t rounded up, for thresholds t = 1..255: (x * r) >> 32 is x / t
// for every x below 2^32 / t, so for every product of a distance below t
// and 760.
constexpr auto kThresholdReciprocals = [] {
  std::array<uint64_t, 256> r{};
  for (uint64_t t = 1; t < r.size(); ++t) r[t] = ((uint64_t{1} << 32) + t - 1) / t;
  return r;
}();

// TemplateConfidence, inline for the classifier's own passes; below the
// threshold by the reciprocal, without a division.
inline int ConfidenceOf(int d, int t, int c) {
  if (d < t && d >= 0 && t < static_cast<int>(kThresholdReciprocals.size()))
    return 1000 - static_cast<int>(uint64_t{static_cast<uint32_t>(d) * 760} * kThresholdReciprocals[t] >> 32);
  if (d < t) return 1000 - d * 760 / t;
  if (d == t) return 240;
  return std::max(0, 240 - (d - t) * 120 / (c + 1));
}

// The pass confidence of distance d to a node of threshold t.
inline int PassConfidenceAt(int d, int t, const PassContext& p) {
  int conf = ConfidenceOf(d, t, g_walk.base);
  if (!p.pass2) return conf;
  conf = conf >= 121 ? conf - 60 : 60;
  if (p.thinBest) conf = conf * 9 / 10;
  return conf;
}

int PassConfidence(int d, const TemplateNode* node, const PassContext& p) {
  return PassConfidenceAt(d, node->threshold, p);
}

// ---- Distances and scans ---------------------------------------------------

inline int BlockScore(const uint8_t* table, const GlyphRecord& a, const GlyphRecord& b, int k) {
  return table[(a.bits[2 * k] ^ b.bits[2 * k]) | (a.bits[2 * k + 1] ^ b.bits[2 * k + 1]) << 8];
}

// Full distance, or some value >= limit as soon as the five central and
// edge-middle blocks reach it (12 x 12 grids).
inline int TemplateDistance(const GlyphRecord& node, const GlyphRecord& glyph, int limit) {
  const uint8_t* table = g_walk.scores;
  const int words = ProtoGridGet().blockWords;
  if (words != 9) return ProtoBlockDistance(&node, &glyph);
  int d = BlockScore(table, node, glyph, 1) + BlockScore(table, node, glyph, 3) +
          BlockScore(table, node, glyph, 4) + BlockScore(table, node, glyph, 5) +
          BlockScore(table, node, glyph, 7);
  if (d >= limit) return d;
  return d + BlockScore(table, node, glyph, 0) + BlockScore(table, node, glyph, 2) +
         BlockScore(table, node, glyph, 6) + BlockScore(table, node, glyph, 8);
}

// aspectKnown: the node comes from the glyph's aspect list.
inline __attribute__((always_inline)) void TemplateNodeTry(const GlyphRecord& glyph, int number,
                                                           const PassContext& p, bool aspectKnown) {
  const TemplateNode* node = &g_walk.cls->nodes[number];
  const int code = node->glyph.code & kTemplateCodeMask;
  if (code >= kCharCodes || !g_walk.active[code]) return;
  // The shape test is cheaper than the distance and decides alike.
  if (aspectKnown ? !TemplateHyphenFits(code, p) : !TemplateShapeFits(node, p)) return;
  const int limit = node->threshold + g_walk.base;
  const int d = g_walk.rows ? TemplateScanNodeDistance(g_walk.list, number, g_walk.glyphRows, limit)
                            : TemplateDistance(node->glyph, glyph, limit);
  if (d < limit)
    TemplateCandAdd(node, node->glyph.code, number, g_walk.classId, d, PassConfidence(d, node, p));
}

// The smallest distance at which no node of the list, however high its
// threshold, reaches half the pass's best floor: the pass confidence falls
// with the distance and rises with the threshold.
int TemplateScanCap(const TemplateScanList& list, const PassContext& p) {
  int low = 0, high = list.maxThreshold + g_walk.base;
  while (low < high) {
    const int mid = (low + high) / 2;
    if (PassConfidenceAt(mid, list.maxThreshold, p) < g_bound.bestFloor / 2) high = mid;
    else low = mid + 1;
  }
  return low;
}

// What taking a listed hit found: its pass confidence (-1 when the node
// cannot be a candidate), its code, and the floor of its confidence under
// the largest aspect penalty it can get (kNeverKept for a code finishing
// removes from the glyph).
struct TakenHit {
  int confidence, code, floor;
};
constexpr int kNeverKept = 0x7FFF;

// Takes a listed candidate into a pass's gap and best floor. aspectKnown:
// the scan has tested the node's aspect.
// The node's code, threshold and shape come from the scan list, whose
// arrays stay in the cache where the nodes would not.
inline __attribute__((always_inline)) TakenHit TemplateBoundTake(const TemplateScanHit& hit,
                                                                 const PassContext& p, bool aspectKnown,
                                                                 PassBound* bound) {
  const TemplateScanList& list = g_walk.list;
  const int code = list.codes[hit.number] & kTemplateCodeMask;
  if (code >= kCharCodes || !g_walk.active[code]) return {-1, 0, 0};
  const int shape = list.shapes[hit.number];
  if (aspectKnown ? !TemplateHyphenFits(code, p) : !TemplateShapeFits(code, shape, p)) return {-1, 0, 0};
  const int difference = std::abs(p.aspectClass - (shape & kNodeAspectMask));
  bound->gap = std::min(bound->gap, difference);
  const int confidence = PassConfidenceAt(hit.distance, list.thresholds[hit.number], p);
  if (TemplateSmallRemoves(code, p)) return {confidence, code, kNeverKept};
  // Without a branch: no excess is the full 1000.
  const int excess = std::clamp(difference - AspectFreeDifference(shape, p), 0, 7);
  const int floor = static_cast<int>(static_cast<unsigned>(confidence) * kAspectPenalty[excess] / 1000);
  bound->bestFloor = std::max(bound->bestFloor, floor);
  return {confidence, code, floor};
}

// The hits of a scan as TemplateBoundTake took them, and per code the
// largest floor of the hits taken.
std::vector<TakenHit> g_taken;
int g_codeFloors[kCharCodes];

// Takes hits first..last - 1 of a scan into the pass's gap and best floor
// and into their codes' floors.
void TemplateHitsBound(const TemplateScanHit* hits, int first, int last, const PassContext& p,
                       bool aspectKnown) {
  if (g_taken.size() < static_cast<size_t>(last)) g_taken.resize(last);
  PassBound bound = g_bound;
  for (int i = first; i < last; ++i) {
    g_taken[i] = TemplateBoundTake(hits[i], p, aspectKnown, &bound);
    int& floor = g_codeFloors[g_taken[i].code];
    floor = std::max(floor, g_taken[i].floor);
  }
  g_bound = bound;
}

// Adds, in the order given, the n hits taken that can be candidates and
// can matter to finishing. Finishing keeps per code the candidate of the
// largest confidence after its aspect penalty, which is at least the
// largest floor of the code's hits: a candidate whose confidence is below
// that floor can neither be kept nor be the best, and the pass's gap
// already holds its aspect difference.
void TemplateHitsAdd(const TemplateScanHit* hits, int n) {
  const int least = g_bound.bestFloor / 2;
  for (int i = 0; i < n; ++i) {
    const TakenHit& t = g_taken[i];
    // Also leaves out every node that cannot be a candidate.
    if (t.confidence < least || t.confidence < g_codeFloors[t.code]) continue;
    const int number = hits[i].number;
    TemplateCandAdd(&g_walk.cls->nodes[number], g_walk.list.codes[number], number, g_walk.classId,
                    hits[i].distance, t.confidence);
  }
  for (int i = 0; i < n; ++i) g_codeFloors[g_taken[i].code] = 0;
}

// Takes the hits of a scan into the pass's bounds, then adds those that
// can matter.
void TemplateHitsTake(const TemplateScanHit* hits, int n, const PassContext& p, bool aspectKnown) {
  TemplateHitsBound(hits, 0, n, p, aspectKnown);
  TemplateHitsAdd(hits, n);
}

// The scan over the class's structure-of-arrays copy. The group whose
// center is nearest the glyph is scanned first for the pass's gap and best
// floor; the whole list is then scanned in two halves, each with the
// distance cap that the hits before it allow for nodes no nearer the
// glyph's aspect than the gap, and the candidates that can matter to
// finishing are taken in node order.
void TemplateScanListed(const GlyphRecord& glyph, const PassContext& p) {
  const TemplateScanList& list = g_walk.list;
  static std::vector<TemplateScanHit> hits;
  const auto capacity = static_cast<size_t>(TemplateScanHitCapacity(list));
  if (hits.size() < capacity) hits.resize(capacity);
  uint16_t blocks[kTemplateRowBlocks];
  TemplateScanGlyph(glyph, blocks);
  TemplateScanLimits limits;
  limits.base = g_walk.base;
  limits.aspect = p.aspectClass;
  const int nearest = TemplateScanNearestGroup(list, blocks);
  if (nearest >= 0) {
    const int n = TemplateScanHits(TemplateScanGroup(list, nearest), blocks, limits, hits.data());
    PassBound bound = g_bound;
    for (int i = 0; i < n; ++i) {
      hits[i].number = static_cast<uint16_t>(hits[i].number + nearest * kTemplateScanLanes);
      TemplateBoundTake(hits[i], p, true, &bound);
    }
    g_bound = bound;
  }
  // The list in two halves, the second under the cap and gap that the
  // hits of the first allow.
  const int groups = (list.count + kTemplateScanLanes - 1) / kTemplateScanLanes;
  const int half = (groups + 1) / 2;
  int n = 0;
  for (int first = 0; first < groups; first += half) {
    limits.near = g_bound.gap;
    limits.cap = TemplateScanCap(list, p);
    const int m = TemplateScanHits(TemplateScanGroup(list, first, half), blocks, limits, &hits[n]);
    for (int i = n; i < n + m; ++i)
      hits[i].number = static_cast<uint16_t>(hits[i].number + first * kTemplateScanLanes);
    TemplateHitsBound(hits.data(), n, n + m, p, true);
    n += m;
  }
  TemplateHitsAdd(hits.data(), n);
}

// The scans come in a population-count build for processors that have the
// instruction.
__attribute__((target_clones("popcnt", "default"))) void TemplateLinearScan(const GlyphRecord& glyph,
                                                                            const PassContext& p) {
  const TemplateClass* c = g_walk.cls;
  if (g_walk.rows) {
    TemplateScanListed(glyph, p);
    return;
  }
  if (c->aspectNodes && p.aspectClass >= 0 && p.aspectClass < kTemplateAspectClasses) {
    const uint16_t* numbers = c->aspectNodes + p.aspectClass * c->nodeCount;
    for (int i = 0; i < c->aspectCount[p.aspectClass]; ++i) TemplateNodeTry(glyph, numbers[i], p, true);
    return;
  }
  for (int i = 0; i < c->nodeCount; ++i) TemplateNodeTry(glyph, i, p, false);
}

// The hits of a tree walk over the scan form, in the order the leaves list
// their nodes.
std::vector<TemplateScanHit> g_leafHits;
size_t g_leafHitCount = 0;

// Without the scan form every node of the leaf is tried in turn; with it
// the leaf's unvisited nodes within their limits are only gathered (no
// branch on the distance) and taken once the walk ends.
__attribute__((target_clones("popcnt", "default"))) void TemplateLeafScan(const ProtoTreeNode* leaf,
                                                                          const GlyphRecord& glyph,
                                                                          const PassContext& p) {
  const TemplateClass* c = g_walk.cls;
  const uint8_t generation = c->visitGeneration;
  if (!g_walk.rows) {
    for (int i = 0; i < leaf->count; ++i) {
      const int number = leaf->nodes[i];
      if (c->visitMarks[number] == generation) continue;
      c->visitMarks[number] = generation;
      TemplateNodeTry(glyph, number, p, false);
    }
    return;
  }
  const TemplateScanList& list = g_walk.list;
  TemplateScanHit* hits = g_leafHits.data();
  size_t n = g_leafHitCount;
  for (int i = 0; i < leaf->count; ++i) {
    const int number = leaf->nodes[i];
    if (c->visitMarks[number] == generation) continue;
    c->visitMarks[number] = generation;
    const int limit = list.thresholds[number] + g_walk.base;
    const int d = TemplateScanNodeDistance(list, number, g_walk.glyphRows, limit);
    hits[n] = TemplateScanHit{static_cast<uint16_t>(number), static_cast<uint16_t>(d)};
    n += d < limit;
  }
  g_leafHitCount = n;
}

// ---- Tree search -----------------------------------------------------------

int ProtoNodeProbability(const ProtoTreeNode* node, const ProtoMatcher* m) {
  int64_t d = m->inkCells127;
  for (int i = 0; i < m->inkListCount; ++i) d -= node->cellMap[m->inkList[i]];
  if (node->kind & kProtoCentred) {
    int64_t s;
    if (node->b == 0) s = static_cast<int64_t>(node->a) >= d ? 1000 : 0;
    else s = 500 + (static_cast<int64_t>(node->a) - d) * 500 / node->b;
    s = std::clamp<int64_t>(s, 0, 1000);
    return static_cast<int>(s * s * 1024 / ((1000 - s) * (1000 - s) + s * s));
  }
  const int64_t x = node->b + d;
  if (x < 0)
    return -2 * x > 511 ? 0 : static_cast<int>((500 - Activation(static_cast<int>(-2 * x))) * 1024 / 1000);
  return 2 * x > 511 ? 1024 : static_cast<int>((500 + Activation(static_cast<int>(2 * x))) * 1024 / 1000);
}

// Inserts node before the first entry of the search list not heavier.
void SearchInsert(ProtoTreeNode* node) {
  ProtoTreeNode** link = &g_walk.search;
  while (*link && (*link)->weight > node->weight) link = &(*link)->searchNext;
  node->searchNext = *link;
  *link = node;
}

// The next leaf of the best-first search, or null when none is left.
const ProtoTreeNode* ProtoTreeNextLeaf(const ProtoMatcher* m) {
  while (ProtoTreeNode* node = g_walk.search) {
    g_walk.search = node->searchNext;
    if (node->kind & kProtoLeaf) return node;
    const int p = ProtoNodeProbability(node, m);
    ProtoTreeNode* children[2] = {node->first, node->second};
    const int shares[2] = {p, 1024 - p};
    for (int k = 0; k < 2; ++k) {
      if (!children[k] || shares[k] < kTreeMinShare) continue;
      children[k]->weight = static_cast<int32_t>((static_cast<int64_t>(node->weight) * shares[k]) >> 10);
      SearchInsert(children[k]);
    }
  }
  return nullptr;
}

void TemplateWalkClass(int classId, int mode, ProtoMatcher* m, const PassContext& p) {
  TemplateClass* c = TemplateClassGet(classId);
  if (!c || c->nodeCount == 0 || !m->packed) return;
  g_walk.active = CharActiveTable();
  g_walk.scores = PatternTable();
  if (!g_walk.active || !g_walk.scores) return;
  g_walk.cls = c;
  g_walk.classId = classId;
  const int row = mode < 5 ? mode : 5;
  g_walk.base = (TablesFull() ? kBaseFull : kBasePlain)[row];
  const GlyphRecord& glyph = *m->packed;
  g_walk.list = TemplateScanListGet(classId);
  g_walk.rows = g_walk.list.count > 0 && PatternTableScoresBigEndian();
  if (g_walk.rows) TemplateRowsPack(glyph, g_walk.glyphRows);
  if (!c->root || mode > 5) {
    TemplateLinearScan(glyph, p);
    return;
  }
  c->root->weight = kTreeRootWeight;
  c->root->searchNext = nullptr;
  g_walk.search = c->root;
  if (!m->cellListValid) ProtoStoreFromPacked(m, nullptr, ProtoGridGet().cells);
  TemplateVisitNext(c);
  // Each node is gathered at most once in a walk.
  if (g_leafHits.size() < c->nodeCount) g_leafHits.resize(c->nodeCount);
  g_leafHitCount = 0;
  const ProtoTreeNode* leaf = ProtoTreeNextLeaf(m);
  if (!leaf) return;
  const int maxLeaves = (TablesFull() ? kLeavesFull : kLeavesPlain)[mode];
  const int cutoff = (leaf->weight * kLeafFraction[mode]) >> 9;
  TemplateLeafScan(leaf, glyph, p);
  for (int scanned = 1; scanned < maxLeaves; ++scanned) {
    leaf = ProtoTreeNextLeaf(m);
    if (!leaf || leaf->weight < cutoff) break;
    TemplateLeafScan(leaf, glyph, p);
  }
  g_walk.search = nullptr;
  if (g_walk.rows) TemplateHitsTake(g_leafHits.data(), static_cast<int>(g_leafHitCount), p, false);
}

// ---- Finishing -------------------------------------------------------------

// Order key of a candidate of confidence c at index i of the pending
// store: descending keys give descending confidence with equal confidences
// in reverse list order (the order repeated selection of the smallest
// gives); keys are distinct and never 0.
inline uint64_t TemplateCandKey(int c, uint32_t i) { return uint64_t(c) << 32 | ~i; }

// The aspect gap of the pass's candidates: the smallest difference of
// any, that of the candidates the listed scan left out included.
int TemplatePendingGap(const PassContext& p) {
  int g = g_bound.gap;
  for (const TemplateCand& c : g_pending) g = std::min(g, std::abs(p.aspectClass - NodeAspect(c.node)));
  return g <= 3 && p.lineFlag ? 3 : g;
}

// A candidate's confidence under the aspect penalty of the gap g.
inline int PenalizedConfidence(const TemplateCand& c, int g, const PassContext& p) {
  const int excess = std::abs(p.aspectClass - NodeAspect(c.node)) - std::max(g, (c.node->shape >> 5) & 3);
  return excess > 0 ? c.confidence * kAspectPenalty[std::min(excess, 7)] / 1000 : c.confidence;
}

void TemplateCandFinish(TemplateCandList* list, const PassContext& p) {
  TemplateCandListClear(list);
  // A lone candidate sets the gap itself and so is never penalized.
  const int g = TemplatePendingGap(p);
  // Sorting, then keeping the first candidate and each later one of a code
  // not yet kept with at least half the first one's confidence, keeps per
  // code its largest key when that confidence is high enough: found here
  // in one sweep, and only the kept candidates are sorted.
  static uint64_t codeKey[kTemplateCodeMask + 1];
  static uint16_t codes[kTemplateCodeMask + 1];  // the codes with a key
  int codeCount = 0;
  int best = 0;
  TemplateCand* cands = g_pending.data();
  const auto n = static_cast<uint32_t>(g_pending.size());
  for (uint32_t i = 0; i < n; ++i) {
    TemplateCand& c = cands[i];
    const int code = c.code & kTemplateCodeMask;
    if (TemplateSmallRemoves(code, p)) continue;
    c.confidence = static_cast<uint16_t>(PenalizedConfidence(c, g, p));
    if (!codeKey[code]) codes[codeCount++] = static_cast<uint16_t>(code);
    codeKey[code] = std::max(codeKey[code], TemplateCandKey(c.confidence, i));
    best = std::max<int>(best, c.confidence);
  }
  g_acceptFloor = std::max(160, p.big ? best / 2 : best / 4);
  static uint64_t kept[kTemplateCodeMask + 1];
  int keptCount = 0;
  for (int k = 0; k < codeCount; ++k) {
    uint64_t& key = codeKey[codes[k]];
    if (static_cast<int>(key >> 32) >= best / 2) kept[keptCount++] = key;
    key = 0;
  }
  std::sort(kept, kept + keptCount, std::greater<>());
  TemplateCand** tail = &list->first;
  for (int k = 0; k < keptCount; ++k) {
    // Every field of the entry is set from the pending candidate.
    auto* c = static_cast<TemplateCand*>(MemAlloc(sizeof(TemplateCand)));
    if (!c) break;
    *c = cands[~static_cast<uint32_t>(kept[k])];
    c->next = nullptr;
    *tail = c;
    tail = &c->next;
  }
  g_pending.clear();
}

// ---- Passes ----------------------------------------------------------------

// One pass; prepare fills the matcher's glyph. The best confidence.
template <typename Prepare>
int TemplateRunPass(TemplateCandList* list, const WordChunk* word, int mode, PassContext p, Prepare prepare) {
  ProtoMatcher* m = ProtoMatcherGet();
  g_bound = PassBound{};
  if (!m || !prepare(m, p)) return 0;
  list->slant = m->slant;
  p.aspectClass = m->aspect / 16;
  TemplatePendingStart(list);
  const bool smallText = TemplateSmallTextTest(m, word, p.glyphHeight);
  int mm = mode;
  if (!smallText && p.dbl) mm += 2;
  if (smallText && (!word || StateVarGet(kStateLexiconLoaded) != 0)) mm += 3;
  if (m->small) {
    TemplateWalkClass(1, mm, m, p);
    if (smallText) {
      TemplateWalkClass(0, mm, m, p);
      TemplateWalkClass(2, mm, m, p);
    }
  } else {
    TemplateWalkClass(0, mm, m, p);
    if (ImageModeLow()) TemplateWalkClass(2, mm, m, p);
  }
  TemplateCandFinish(list, p);
  ProtoReleaseGlyph(m);
  return list->first ? list->first->confidence : 0;
}

int TemplateClassifyPass2(TemplateCandList* list, Schunk* chunk, const WordChunk* word, int mode, bool thin) {
  PassContext p = TemplatePassContext(chunk, word, mode, false);
  p.pass2 = true;
  p.thinBest = thin;
  return TemplateRunPass(list, word, mode, p, [&](ProtoMatcher* m, const PassContext& c) {
    return ProtoPrepareChunkCore(m, chunk, c.narrowCheck, 1) == 1;
  });
}

// ---- Filtered classification -----------------------------------------------

void TemplateEquivBuild() {
  std::fill(g_equiv, g_equiv + 256, 0);
  bool has[256] = {};
  for (int id = 0; id < kTemplateClasses; ++id) {
    const TemplateClass* c = TemplateClassGet(id);
    for (int i = 0; i < c->nodeCount; ++i) {
      const int code = c->nodes[i].glyph.code & kTemplateCodeMask;
      if (code < 256) has[code] = true;
    }
  }
  for (int code = 0; code < 256; ++code)
    if (has[code]) g_equiv[code] = static_cast<int16_t>(code);
  for (int code = 6; code < 256; ++code) {
    if (has[code] || !CharIsActive(code)) continue;
    const int partner = CharPartnerGet(code);
    if (CharExtraTest(code, kExtraParts16) && partner > 0 && partner < 256 && has[partner])
      g_equiv[code] = static_cast<int16_t>(partner);
    else if (CharExtraTest(code, kExtraUseCapitalI)) g_equiv[code] = 'I';
  }
  g_equivLoad = TemplateLoadCount();
}

bool TemplateFilterAccepts(const TemplateFilter* f, int code) {
  if (!f || f->count == 0) return true;
  for (int i = 0; i < f->count; ++i) {
    if (code < 256) {
      if (f->codes[i] < 256 && g_equiv[f->codes[i]] == code) return true;
    } else if (f->codes[i] == code) {
      return true;
    }
  }
  return false;
}

struct BucketEntry {
  const TemplateNode* node;
  int number, classId;
};

void TemplateFilteredScan(int classId, const GlyphRecord& glyph, const TemplateFilter* filter,
                          const PassContext& p, std::vector<BucketEntry>* buckets, int* best) {
  const TemplateClass* c = TemplateClassGet(classId);
  int cachedCode = -1;
  bool cachedAccept = false;
  for (int i = 0; i < c->nodeCount; ++i) {
    const TemplateNode* node = &c->nodes[i];
    if (!CharIsActive(node->glyph.code & kTemplateCodeMask)) continue;
    const int code = filter && filter->variants ? node->glyph.code : node->glyph.code & kTemplateCodeMask;
    if (code != cachedCode) {
      cachedCode = code;
      cachedAccept = TemplateFilterAccepts(filter, code);
    }
    if (!cachedAccept) continue;
    const int limit = std::min(*best + kBucketWindow, kBuckets);
    const int d = ProtoBlockDistance(&node->glyph, &glyph);
    if (d >= limit || !TemplateShapeFits(node, p)) continue;
    buckets[d].push_back({node, i, classId});
    *best = std::min(*best, d);
  }
}

int TemplateBucketsCollect(TemplateCandList* list, std::vector<BucketEntry>* buckets, int best, int n) {
  if (best >= kBuckets) return 0;
  int tmax = 0, count = 0;
  TemplateCand** tail = &list->first;
  bool listed[512] = {};
  const int lastBucket = std::min(best + kBucketWindow, kBuckets - 1);
  for (int d = best; d <= lastBucket && count < n; ++d) {
    for (const BucketEntry& e : buckets[d]) {
      tmax = std::max<int>(tmax, e.node->threshold);
      const int code = e.node->glyph.code & kTemplateCodeMask;
      if (listed[code]) continue;
      auto* c = static_cast<TemplateCand*>(MemCalloc(1, sizeof(TemplateCand)));
      if (!c) continue;
      listed[code] = true;
      *c = TemplateCand{nullptr,
                        e.node,
                        e.node->glyph.code,
                        0,
                        static_cast<uint16_t>(d),
                        static_cast<uint16_t>(e.classId),
                        static_cast<uint16_t>(e.number),
                        0};
      *tail = c;
      tail = &c->next;
      ++count;
    }
  }
  for (TemplateCand* c = list->first; c; c = c->next)
    c->confidence = static_cast<uint16_t>(std::max(10, TemplateConfidence(c->distance, tmax, 2 * tmax)));
  return list->first ? list->first->confidence : 0;
}

}  // namespace

void TemplateCandListClear(TemplateCandList* list) {
  while (TemplateCand* c = list->first) {
    list->first = c->next;
    MemFree(c);
  }
}

int TemplateConfidence(int d, int t, int c) { return ConfidenceOf(d, t, c); }

int TemplateAcceptFloor() { return g_acceptFloor; }

int TemplateClassifyInLine(TemplateCandList* list, Schunk* chunk, const WordChunk* word, int mode) {
  const PassContext p = TemplatePassContext(chunk, word, mode, false);
  return TemplateRunPass(list, word, mode, p, [&](ProtoMatcher* m, const PassContext& c) {
    return ProtoPrepareChunk(m, chunk, c.narrowCheck) == 1;
  });
}

int TemplateClassify(TemplateCandList* list, Schunk* chunk, const WordChunk* word, int mode) {
  TemplateCandListClear(list);
  const int first = TemplateClassifyInLine(list, chunk, word, mode);
  const bool thin = list->first && IsThinChar(list->first->code & kTemplateCodeMask);
  if (first >= kTemplateConfident) return first;
  const int second = TemplateClassifyPass2(list, chunk, word, mode, thin);
  return std::max(first, second);
}

int TemplateEquivGet(int code) {
  if (g_equivLoad != TemplateLoadCount()) TemplateEquivBuild();
  return code >= 0 && code < 256 ? g_equiv[code] : 0;
}

int TemplateClassifyChunk(TemplateCandList* list, Schunk* chunk, const WordChunk* word, int maxCandidates,
                          const TemplateFilter* filter, bool reuse) {
  if (g_equivLoad != TemplateLoadCount()) TemplateEquivBuild();
  ProtoMatcher* m = ProtoMatcherGet();
  if (!m) return 0;
  if (!reuse) {
    g_saved = SavedGlyph{};
    g_saved.ctx = TemplatePassContext(chunk, word, 0, true);
    if (ProtoPrepareChunk(m, chunk, g_saved.ctx.narrowCheck) == 1) {
      g_saved.prepared = true;
      g_saved.glyph = *m->packed;
      g_saved.aspect = m->aspect;
      g_saved.slant = m->slant;
      g_saved.small = m->small;
      ProtoReleaseGlyph(m);
    }
  }
  if (!g_saved.prepared) return 0;
  PassContext p = g_saved.ctx;
  p.aspectClass = g_saved.aspect / 16;
  list->slant = g_saved.slant;
  list->aspect = g_saved.aspect;
  std::vector<BucketEntry> buckets[kBuckets];
  int best = kBuckets;
  TemplateFilteredScan(0, g_saved.glyph, filter, p, buckets, &best);
  if (g_saved.small) TemplateFilteredScan(1, g_saved.glyph, filter, p, buckets, &best);
  const uint16_t small = m->small;
  m->small = g_saved.small;
  if (TemplateSmallTextTest(m, word, p.glyphHeight))
    TemplateFilteredScan(2, g_saved.glyph, filter, p, buckets, &best);
  m->small = small;
  return TemplateBucketsCollect(list, buckets, best, maxCandidates);
}

}  // namespace tvk
