// Leader clustering with majority-bitmap refinement per (class, code), then
// aspect and thresholds per node.
#include "tools/glyphgen/template_train.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <random>

#include "lang/proto_match.h"
#include "lang/template_classify.h"
#include "tools/glyphgen/code_page.h"
#include "tools/glyphgen/position_twins.h"

namespace tvkglyph {

namespace {

constexpr int kAspectJoin = 2;
// Fewer nearest wins of other codes than this never drop a node by the
// ratio; a node with fewer wins of its own code than kMinOwnWins is dropped
// as soon as it wins more glyphs of one other code.
constexpr int kMinForeignWins = 3;
constexpr int kMinOwnWins = 2;
constexpr size_t kImpostorSamples = 20000;
constexpr size_t kJudgedSamples = 100000;
// Fewer fitting samples of a code than this tell too little of its spread
// to lower a node's threshold for it.
constexpr size_t kMinDoubtSamples = 10;

struct Cluster {
  tvk::GlyphRecord bitmap{};
  std::vector<const TrainSample*> members;
};

int Distance(const tvk::GlyphRecord& a, const tvk::GlyphRecord& b) { return tvk::ProtoBlockDistance(&a, &b); }

int Median(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int Quantile(std::vector<int> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))];
}

// Bitwise majority of the members' bitmaps.
tvk::GlyphRecord Majority(const std::vector<const TrainSample*>& members, int code) {
  tvk::GlyphRecord out{};
  out.code = static_cast<uint16_t>(code);
  const int bytes = tvk::ProtoGridGet().packedSize;
  for (int i = 0; i < bytes * 8; ++i) {
    size_t ones = 0;
    for (const TrainSample* s : members) ones += (s->glyph.bits[i / 8] >> (7 - i % 8)) & 1;
    if (2 * ones > members.size()) out.bits[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  return out;
}

int AspectOf(const std::vector<const TrainSample*>& members) {
  std::vector<int> a;
  for (const TrainSample* s : members) a.push_back(s->aspectClass);
  return Median(a);
}

// How many of the clusters (largest first) the member floor keeps: at
// least the first, at most maxNodes.
int AboveFloor(const std::vector<Cluster>& clusters, int minMembers, int maxNodes) {
  int n = 0;
  while (n < static_cast<int>(clusters.size()) && n < maxNodes &&
         (n == 0 || static_cast<int>(clusters[n].members.size()) >= minMembers))
    ++n;
  return n;
}

// Leader clustering of the (shuffled) samples at the join radius, refined
// by reassignment to the nearest centre; largest first.
std::vector<Cluster> LeaderClusters(const std::vector<const TrainSample*>& samples, int code, int radius) {
  std::vector<Cluster> clusters;
  std::vector<int> aspects;
  for (const TrainSample* s : samples) {
    int best = -1, bestD = radius + 1;
    for (size_t c = 0; c < clusters.size(); ++c) {
      if (std::abs(aspects[c] - s->aspectClass) > kAspectJoin) continue;
      const int d = Distance(clusters[c].bitmap, s->glyph);
      if (d < bestD) {
        bestD = d;
        best = static_cast<int>(c);
      }
    }
    if (best < 0) {
      clusters.push_back(Cluster{s->glyph, {}});
      aspects.push_back(s->aspectClass);
    }
  }
  // Refine: reassign every sample to its nearest centre, then re-centre.
  for (int round = 0; round < 3; ++round) {
    for (Cluster& c : clusters) c.members.clear();
    for (const TrainSample* s : samples) {
      int best = 0, bestD = 1 << 30;
      for (size_t c = 0; c < clusters.size(); ++c) {
        const int d = Distance(clusters[c].bitmap, s->glyph) +
                      4 * std::max(0, std::abs(aspects[c] - s->aspectClass) - kAspectJoin);
        if (d < bestD) {
          bestD = d;
          best = static_cast<int>(c);
        }
      }
      clusters[best].members.push_back(s);
    }
    std::vector<Cluster> kept;
    std::vector<int> keptAspects;
    for (Cluster& c : clusters) {
      if (c.members.empty()) continue;
      c.bitmap = Majority(c.members, code);
      keptAspects.push_back(AspectOf(c.members));
      kept.push_back(std::move(c));
    }
    clusters = std::move(kept);
    aspects = std::move(keptAspects);
  }
  std::sort(clusters.begin(), clusters.end(),
            [](const Cluster& a, const Cluster& b) { return a.members.size() > b.members.size(); });
  return clusters;
}

// The samples the clusters above the floor hold.
size_t CoveredAboveFloor(const std::vector<Cluster>& clusters, int minMembers, int maxNodes) {
  size_t covered = 0;
  for (int i = 0; i < AboveFloor(clusters, minMembers, maxNodes); ++i) covered += clusters[i].members.size();
  return covered;
}

std::vector<Cluster> ClusterCode(std::vector<const TrainSample*> samples, int code, const TrainConfig& cfg,
                                 std::mt19937& rng) {
  std::shuffle(samples.begin(), samples.end(), rng);
  const int templateClass = samples.empty() ? 0 : samples[0]->templateClass;
  const int maxNodes = cfg.maxNodes[templateClass];
  const int minMembers = cfg.minMembers[templateClass];
  std::vector<Cluster> clusters = LeaderClusters(samples, code, cfg.joinRadius);
  // A code whose samples scatter (a letter whose marks the degradations
  // vary) is clustered again at coarser radii while its clusters above the
  // floor hold less than the spread share of its samples, so that its nodes
  // are the majorities of many glyphs rather than of the few alike.
  for (int radius = cfg.joinRadius + cfg.spreadStep;
       cfg.spreadShare > 0 && cfg.spreadStep > 0 && radius <= cfg.spreadRadius &&
       CoveredAboveFloor(clusters, minMembers, maxNodes) < cfg.spreadShare * samples.size();
       radius += cfg.spreadStep)
    clusters = LeaderClusters(samples, code, radius);
  // Largest first: a cluster above the floor, or, while the kept ones
  // cover less than the cover share of the code's samples, one of at least
  // the cover floor's members (a code whose samples spread thin, such as a
  // letter whose mark the degradations vary, would keep too few nodes).
  // With a node limit, a code that has that many clusters above the floor
  // keeps none below it: its odd small clusters would mostly misread.
  const double coverShare =
      cfg.coverNodes > 0 && AboveFloor(clusters, minMembers, maxNodes) >= cfg.coverNodes ? 0 : cfg.coverShare;
  size_t keep = 0, covered = 0;
  while (keep < clusters.size() && static_cast<int>(keep) < maxNodes) {
    const int members = static_cast<int>(clusters[keep].members.size());
    const bool covering = covered < coverShare * samples.size() && members >= cfg.coverMembers;
    if (keep > 0 && members < minMembers && !covering) break;
    covered += clusters[keep].members.size();
    ++keep;
  }
  clusters.resize(keep);
  return clusters;
}

// The extra tolerance widens the aspect fit to the members' spread where
// that exceeds the base fit. Its bits 5..6 are also the aspect difference
// that finishing leaves unpenalized: an aspect slack s raises it to 2s,
// which for s = 1 stays within the fit every glyph already has.
uint8_t ShapeByte(const Cluster& c, int aspect, int slack) {
  std::vector<int> dev;
  for (const TrainSample* s : c.members) dev.push_back(std::abs(s->aspectClass - aspect));
  const int spread = Quantile(dev, 0.95);
  const int base = aspect >= 3 && aspect <= 13 ? 5 : 3;
  const int extra = std::max(spread > base ? std::min(spread, 7) : 0, 2 * std::clamp(slack, 0, 3));
  return static_cast<uint8_t>((extra << 4) | (aspect & 0x0F));
}

// Threshold from the members' spread, lowered while more than the allowed
// share of other codes' samples with a fitting aspect fall below it.
uint8_t Threshold(const Cluster& c, int aspect, const std::vector<const TrainSample*>& impostors,
                  const TrainConfig& cfg) {
  std::vector<int> own;
  for (const TrainSample* s : c.members) own.push_back(Distance(c.bitmap, s->glyph));
  const int q90 = Quantile(own, 0.9);
  int t = std::clamp(static_cast<int>(std::ceil((q90 + 1) / cfg.memberShare)), cfg.minThreshold, 160);
  std::vector<int> other;
  const int code = c.bitmap.code;
  for (const TrainSample* s : impostors) {
    if (s->code == code || AreTwins(s->code, code) || std::abs(s->aspectClass - aspect) > 5) continue;
    other.push_back(Distance(c.bitmap, s->glyph));
  }
  if (!other.empty()) {
    const int limit = Quantile(other, cfg.impostorShare);
    t = std::max({std::min(t, limit), q90 + 1, cfg.minThreshold});
  }
  return static_cast<uint8_t>(std::clamp(t, 1, 255));
}

// With a doubt share, lowers the threshold of a node of the listed codes
// until, of every other code (not a twin, nor one that only its place on
// the line tells apart) with enough fitting samples, at
// most that share scores as sure on the node, but not below the doubt
// floor: a glyph of a look-alike code (an 'O' on a '0' node) then reaches
// the networks as doubtful.
uint8_t DoubtfulThreshold(uint8_t t, const tvk::GlyphRecord& node, int aspect,
                          const std::vector<const TrainSample*>& samples, const TrainConfig& cfg) {
  const int code = node.code;
  if (cfg.doubtShare <= 0 || t <= cfg.doubtFloor) return t;
  const auto listed = [code](char c) { return static_cast<unsigned char>(c) == code; };
  if (!cfg.doubtCodes.empty() && std::none_of(cfg.doubtCodes.begin(), cfg.doubtCodes.end(), listed)) return t;
  std::map<int, std::vector<int>> byCode;
  for (const TrainSample* s : samples) {
    if (s->code == code || AreTwins(s->code, code) || ArePositionTwins(s->code, code) ||
        std::abs(s->aspectClass - aspect) > 5)
      continue;
    byCode[s->code].push_back(Distance(node, s->glyph));
  }
  int lowered = t;
  for (const auto& [other, distances] : byCode)
    if (distances.size() >= kMinDoubtSamples)
      lowered = std::min(lowered, HighestDoubtfulThreshold(Quantile(distances, cfg.doubtShare)));
  return static_cast<uint8_t>(std::max(lowered, cfg.doubtFloor));
}

// Per node, the judged samples it is nearest to (ties count for every node
// at the least distance) among the nodes that admit the sample's aspect:
// of its own code or a twin, and the most of any one other code.
struct NearestWins {
  std::vector<int> own, foreign;
};

NearestWins CountNearestWins(const std::vector<tvk::TemplateNode>& nodes,
                             const std::vector<const TrainSample*>& judged) {
  std::vector<int> own(nodes.size());
  std::vector<std::map<int, int>> others(nodes.size());
  std::vector<size_t> nearest;
  for (const TrainSample* s : judged) {
    int best = 1 << 30;
    nearest.clear();
    for (size_t n = 0; n < nodes.size(); ++n) {
      if (!tvk::TemplateAspectFits(s->aspectClass, nodes[n].shape)) continue;
      const int d = Distance(nodes[n].glyph, s->glyph);
      if (d < best) {
        best = d;
        nearest.clear();
      }
      if (d == best) nearest.push_back(n);
    }
    for (size_t n : nearest) {
      const int code = nodes[n].glyph.code;
      if (s->code == code || AreTwins(s->code, code)) ++own[n];
      else ++others[n][s->code];
    }
  }
  NearestWins w{own, std::vector<int>(nodes.size())};
  for (size_t n = 0; n < nodes.size(); ++n)
    for (const auto& [code, count] : others[n]) w.foreign[n] = std::max(w.foreign[n], count);
  return w;
}

// Drops the nodes that are nearest to more than their ratio times as many glyphs
// of some other code as of their own: such a node mostly misreads (a degraded
// star or period whose grid came out as a solid bar matches every hyphen
// exactly), and the nodes that win almost none of their own code's glyphs
// but more of another's (a stray superscript-one node between the "1" and
// "l" nodes reads an unseen face's "l"). In the class every glyph is
// compared with, a code that would lose all its nodes keeps its first
// (largest); the small-glyph class keeps only nodes in their own ground,
// since a letter there is mostly a blob.
std::vector<tvk::TemplateNode> DropForeignNodes(const std::vector<tvk::TemplateNode>& nodes,
                                                const std::vector<const TrainSample*>& judged, int cls,
                                                const std::vector<double>& ratios) {
  const NearestWins w = CountNearestWins(nodes, judged);
  std::vector<tvk::TemplateNode> kept;
  for (size_t first = 0; first < nodes.size();) {
    size_t end = first;
    while (end < nodes.size() && nodes[end].glyph.code == nodes[first].glyph.code) ++end;
    const size_t before = kept.size();
    for (size_t n = first; n < end; ++n)
      if (ForeignNodeKept(w.own[n], w.foreign[n], ratios[n])) kept.push_back(nodes[n]);
    if (cls == 0 && kept.size() == before) kept.push_back(nodes[first]);
    first = end;
  }
  return kept;
}

}  // namespace

int HighestDoubtfulThreshold(int d) {
  // 1000 - 760 d / t < 700 (integer division) holds for 301 t <= 760 d.
  return 760 * d / (1001 - tvk::kTemplateConfident);
}

bool ForeignNodeKept(int own, int foreign, double ratio) {
  if (own < kMinOwnWins && foreign > own) return false;
  return foreign < kMinForeignWins || foreign <= ratio * own;
}

bool AreTwins(int a, int b) {
  if (a == b) return false;
  // Code points of one shape at one size, a group a string: Latin case
  // twins, Cyrillic and Greek case twins and the Cyrillic and Greek letters
  // drawn as Latin ones.
  static const std::u32string kTwins[] = {
      U"oOоОοΟ", U"cCсС", U"sS",  U"vVν", U"wW",  U"xXхХχΧ", U"zZ",  U",'",  U"aа", U"eе",  U"pрρ", U"yу",
      U"AАΑ",    U"BВΒ",  U"EЕΕ", U"HНΗ", U"KКΚ", U"MМΜ",    U"PРΡ", U"TТΤ", U"iі", U"IІΙ", U"jј",  U"JЈ",
      U"SЅ",     U"sѕ",   U"ѕЅ",  U"вВ",  U"гГ",  U"жЖ",     U"зЗ",  U"иИ",  U"йЙ", U"кК",  U"лЛ",  U"мМ",
      U"нН",     U"пП",   U"тТ",  U"цЦ",  U"чЧ",  U"шШ",     U"щЩ",  U"ъЪ",  U"ыЫ", U"ьЬ",  U"эЭ",  U"юЮ",
      U"яЯ",     U"NΝ",   U"ZΖ",  U"YΥ",  U"uυ",  U"κΚ",     U"πΠ",  U"τΤ",  U"ωΩ"};
  const uint32_t ua = CodeToUnicode(a), ub = CodeToUnicode(b);
  if (ua == 0 || ub == 0) return false;
  for (const std::u32string& g : kTwins)
    if (g.find(static_cast<char32_t>(ua)) != std::u32string::npos &&
        g.find(static_cast<char32_t>(ub)) != std::u32string::npos)
      return true;
  return false;
}

TemplateSet TrainTemplates(const std::vector<TrainSample>& samples, const TrainConfig& cfg) {
  std::mt19937 rng(cfg.seed);
  std::map<std::pair<int, int>, std::vector<const TrainSample*>> groups;
  std::vector<const TrainSample*> byClass[3];
  for (const TrainSample& s : samples) {
    groups[{s.templateClass, s.code}].push_back(&s);
    byClass[s.templateClass].push_back(&s);
  }
  // Fixed random subsets of each class stand in for the impostors and for
  // the glyphs the nodes are nearest to (a larger one: few nodes win many).
  std::vector<const TrainSample*> impostors[3], judged[3];
  for (int k = 0; k < 3; ++k) {
    impostors[k] = byClass[k];
    std::shuffle(impostors[k].begin(), impostors[k].end(), rng);
    judged[k].assign(impostors[k].begin(),
                     impostors[k].begin() + std::min(impostors[k].size(), kJudgedSamples));
    if (impostors[k].size() > kImpostorSamples) impostors[k].resize(kImpostorSamples);
  }
  TemplateSet set;
  std::vector<double> ratios[3];
  for (auto& [key, group] : groups) {
    const auto [cls, code] = key;
    const std::vector<Cluster> clusters = ClusterCode(group, code, cfg, rng);
    for (size_t i = 0; i < clusters.size(); ++i) {
      const Cluster& c = clusters[i];
      const int aspect = AspectOf(c.members);
      tvk::TemplateNode node{};
      node.glyph = c.bitmap;
      node.shape = ShapeByte(c, aspect, cfg.aspectSlack);
      node.threshold = Threshold(c, aspect, impostors[cls], cfg);
      node.threshold = DoubtfulThreshold(node.threshold, c.bitmap, aspect, judged[cls], cfg);
      const bool belowFloor = i > 0 && static_cast<int>(c.members.size()) < cfg.minMembers[cls];
      if (belowFloor && cfg.coverThreshold > 0)
        node.threshold = static_cast<uint8_t>(std::min<int>(node.threshold, cfg.coverThreshold));
      set.classes[cls].push_back(node);
      ratios[cls].push_back(belowFloor && cfg.coverRatio > 0 ? cfg.coverRatio : cfg.foreignRatio);
    }
  }
  for (int k = 0; k < 3; ++k) set.classes[k] = DropForeignNodes(set.classes[k], judged[k], k, ratios[k]);
  return set;
}

namespace {
constexpr int kStoreRecord = 3 + tvk::kProtoMaxPacked;  // code (2), class and aspect (1), bits
}  // namespace

bool WriteSampleStore(const std::string& path, const std::vector<TrainSample>& samples) {
  std::ofstream out(path, std::ios::binary);
  for (const TrainSample& s : samples) {
    char r[kStoreRecord];
    r[0] = static_cast<char>(s.code & 255);
    r[1] = static_cast<char>(s.code >> 8);
    r[2] = static_cast<char>(s.templateClass << 4 | (s.aspectClass & 15));
    std::memcpy(r + 3, s.glyph.bits, tvk::kProtoMaxPacked);
    out.write(r, kStoreRecord);
  }
  return static_cast<bool>(out);
}

bool ReadSampleStore(const std::string& path, std::vector<TrainSample>& samples) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char r[kStoreRecord];
  while (in.read(r, kStoreRecord)) {
    TrainSample s;
    s.code = static_cast<uint8_t>(r[0]) | static_cast<uint8_t>(r[1]) << 8;
    s.templateClass = std::min(static_cast<uint8_t>(r[2]) >> 4, 2);
    s.aspectClass = static_cast<uint8_t>(r[2]) & 15;
    std::memcpy(s.glyph.bits, r + 3, tvk::kProtoMaxPacked);
    s.glyph.code = static_cast<uint16_t>(s.code);
    samples.push_back(s);
  }
  return in.eof();
}

std::vector<uint8_t> TemplateSectionBytes(const TemplateSet& set) {
  std::vector<uint8_t> out;
  auto u8 = [&](int v) { out.push_back(static_cast<uint8_t>(v)); };
  auto u16 = [&](int v) {
    u8(v >> 8);
    u8(v);
  };
  auto u32 = [&](uint32_t v) {
    u16(static_cast<int>(v >> 16));
    u16(static_cast<int>(v & 0xFFFF));
  };
  int entries = 0;
  for (const auto& c : set.classes) entries += !c.empty();
  u32(tvk::kTemplateMinVersion);
  u32(static_cast<uint32_t>(entries));
  const int packed = tvk::ProtoGridGet().packedSize;
  for (int id = 0; id < 3; ++id) {
    const auto& nodes = set.classes[id];
    if (nodes.empty()) continue;
    u32(static_cast<uint32_t>(id));
    const TemplateTree& tree = set.trees[id];
    u8(tree.nodes.empty() ? 0 : 1);
    u8(0);
    if (!tree.nodes.empty()) {
      u8(tvk::ProtoGridGet().width);
      u8(tvk::ProtoGridGet().height);
      u8(0);
      u16(static_cast<int>(tree.nodes.size()));
      AppendTemplateTree(tree, out);
    }
    u16(static_cast<int>(nodes.size()));
    for (const tvk::TemplateNode& n : nodes) {
      u16(n.glyph.code);
      for (int i = 0; i < packed; ++i) u8(n.glyph.bits[i]);
      u8(n.threshold);
      u8(n.shape);
    }
  }
  return out;
}

}  // namespace tvkglyph
