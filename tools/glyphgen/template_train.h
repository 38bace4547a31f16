// Template training: clusters the prepared samples of each (class, code)
// under the engine's block distance into template nodes (optionally again
// at coarser radii for a code whose samples scatter), gives each node
// its aspect class and tolerance from its members and a threshold from its
// members' spread, lowered where glyphs of other codes come too close;
// nodes nearest mostly to glyphs of one other code, or to almost none of
// their own, are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lang/template_section.h"
#include "tools/glyphgen/template_tree.h"

namespace tvkglyph {

struct TrainSample {
  int code = 0;
  int templateClass = 0;  // 1 for small glyphs, else 0
  int aspectClass = 0;
  tvk::GlyphRecord glyph{};
};

struct TrainConfig {
  int maxNodes[3] = {90, 20, 30};  // per code and class
  int minMembers[3] = {3, 3, 3};   // per class: smaller clusters are dropped (while others
                                   // remain); small glyphs keep theirs, as punctuation
                                   // differs by face and size more than letters do
  int joinRadius = 10;             // distance within which a sample joins a cluster
  int minThreshold = 75;           // lowest node threshold
  double memberShare = 0.3;        // members' 90 % distance as a share of the threshold
  double impostorShare = 0.05;     // share of other codes' samples allowed below the threshold
  double foreignRatio = 4;         // a node nearest to more glyphs of one other code than this
                                   // many times its own is dropped
  double coverShare = 0;           // below the floor, clusters of at least coverMembers are
  int coverMembers = 5;            // kept while the kept ones cover less than this share
                                   // of their code's samples
  int coverNodes = 0;              // if above 0, only codes with fewer clusters above the
                                   // floor than this keep clusters below it
  double coverRatio = 0;           // if above 0, the foreign ratio of nodes kept below the
                                   // floor (a small cluster must hold its own ground)
  int coverThreshold = 0;          // if above 0, the highest threshold of nodes kept below
                                   // the floor: they answer only close glyphs, and weakly
  double spreadShare = 0;          // if above 0, a code whose clusters above the floor hold
  int spreadStep = 2;              // less than this share of its samples is clustered again
  int spreadRadius = 20;           // at join radii this much coarser, up to this radius
  int aspectSlack = 0;             // aspect classes off its node a glyph may be before
                                   // finishing penalizes the node (rounding of the ratio)
  double doubtShare = 0;           // if above 0, the share of any one other code's samples
                                   // allowed to score as sure (700) on a node
  int doubtFloor = 30;             // the lowest threshold the doubt share lowers a node to
  std::string doubtCodes;          // the codes whose nodes the doubt share lowers (empty: all)
  unsigned seed = 1;
};

// Per class 0..2, its nodes sorted by code and its prototype tree (empty
// for a linear scan).
struct TemplateSet {
  std::vector<tvk::TemplateNode> classes[3];
  TemplateTree trees[3];
};

// The highest node threshold at which a glyph at distance d scores below
// the sure confidence (700), so that it goes on to the networks.
int HighestDoubtfulThreshold(int d);
// Whether a node nearest to `own` judged glyphs of its code (or twin) and
// to `foreign` glyphs of the most frequent other code stays.
bool ForeignNodeKept(int own, int foreign, double ratio);
TemplateSet TrainTemplates(const std::vector<TrainSample>& samples, const TrainConfig& config);
// True for the case and shape twins a 12 x 12 grid cannot part
// (o/O c/C s/S v/V w/W x/X z/Z and ,/').
bool AreTwins(int a, int b);
// The prepared samples as a flat little-endian file and back.
bool WriteSampleStore(const std::string& path, const std::vector<TrainSample>& samples);
bool ReadSampleStore(const std::string& path, std::vector<TrainSample>& samples);
// Section 't' body of the set (version 5, with the trees the set has).
std::vector<uint8_t> TemplateSectionBytes(const TemplateSet& set);

}  // namespace tvkglyph
