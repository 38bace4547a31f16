// Position scores of the group network. Positions are the columns of a
// group row (1 acute, 2 grave, 4 circumflex, 6 dot, 9 caron, ...); where
// the active set leaves a position unflagged, its score goes to the
// position that reads the same mark.
#include "lang/net_group.h"

#include <algorithm>
#include <vector>

#include "lang/char_net_inputs.h"
#include "lang/lang_services.h"
#include "lang/net_chunk.h"
#include "lang/net_forward.h"
#include "records/char_classes.h"
#include "records/guesses.h"

namespace tvk {

namespace {

constexpr int kGroupPosAcute = 1, kGroupPosGrave = 2, kGroupPos3 = 3, kGroupPosCircumflex = 4,
              kGroupPosDot = 6, kGroupPosCaron = 9, kGroupPos12 = 12, kGroupPos13 = 13, kGroupPos15 = 15;
constexpr int kLastPosition = 15;
constexpr int kGroupMembers = 15;                // members of a group row after its id
constexpr int kCodeTab = 5, kCodeLineFeed = 10;  // never decide
constexpr int kMaxLag = 300;                     // behind the best reading
constexpr int kMinBest = 200;
constexpr int kDropBelow = 100;
constexpr int kDropLag = 250;
constexpr int kOwnGroupDivisor = 6000, kOtherGroupDivisor = 10000;
constexpr int kAddedLead = 2;
constexpr int kCallerGroupNet = 0;

// Only the target can change, and only upward; the source keeps its score, so both positions may
// end up equal.
void Raise(uint16_t* score, int to, int from) { score[to] = std::max(score[to], score[from]); }

bool PlainIPresent() {
  const uint8_t* present = CharPresenceTable();
  return present && present['i'] && !CharIsForeignLatin('i');
}

int SingleCode(const Guess* g) { return GuessIsSingle(g) ? static_cast<uint8_t>(g->text[0]) : -1; }

// Whether the row holds a member other than code that the active set has
// and does not mark foreign.
bool HasOtherMember(const uint8_t* row, int code) {
  // Slot 0 of a row is the group id, so members start at 1, and a 0 member is an empty slot.
  // Without a presence table no member counts as present.
  const uint8_t* present = CharPresenceTable();
  for (int i = 1; i <= kGroupMembers; ++i) {
    const int m = row[i];
    if (m && m != code && present && present[m] && !CharIsForeignLatin(m)) return true;
  }
  return false;
}

struct GroupMember {
  Guess* guess;
  const uint8_t* row;
  int position;
};

// Every single-character reading with a group, in list order.
std::vector<GroupMember> GroupMembers(const Schunk* chunk) {
  // The records point at the chunk's own guesses, so confidences set through them change the list
  // directly. Group id 0 means the character has no group.
  std::vector<GroupMember> members;
  for (Guess* g = chunk->firstGuess; g; g = g->next) {
    const int code = SingleCode(g);
    const int id = code < 0 ? 0 : CharGroupGet(code);
    const uint8_t* row = id ? CharGroupRow(id) : nullptr;
    if (row) members.push_back({g, row, CharGroupIndexGet(code)});
  }
  return members;
}

// The scores of the accent part's positions: false when the part, its
// features or the forward pass cannot be had.
bool AccentScores(Schunk* chunk, uint16_t* score) {
  const NetTables& t = NetTablesGet();
  // The accent image belongs to this function and is freed on success and failure alike, while the
  // whole label image stays on the chunk. On failure score is left unfilled, so callers must not
  // read it.
  CharLabelImage* accent = CharImgAccentPart(NetChunkImage(chunk));
  const bool ok =
      accent && NetFeatureInputs(accent, t.netInput) && NetForward(t.netInput, t.group, true) == 0;
  CharImgFree(&accent);
  if (ok) NetGroupScores(*t.group, score);
  return ok;
}

int Capped(int confidence) { return std::min(confidence, kNetScoreMax); }

}  // namespace

void NetGroupScores(const NeuralNet& net, uint16_t* score) {
  // Positions that no output maps to must read as 0, because the merge and the search look at them
  // too.
  std::fill(score, score + kNetGroupPositions, uint16_t{0});
  const NetLayer& last = net.layers[net.layerCount - 1];
  for (int i = 0; i < net.outputCount; ++i)
    if (net.classCodes[i] < kNetGroupPositions)
      score[net.classCodes[i]] = static_cast<uint16_t>(NetScoreMap(last.sums[i]));
}

void NetGroupScoreMerge(uint16_t* score, const uint8_t* flags, int group) {
  // Position 13 collects the dot and acute scores when flagged, and otherwise hands its own to the
  // dot. In the group of 'i' with a plain 'i' present, the dot is held back: with dot 640, acute
  // 300 and 13 at 100, position 13 becomes 300 there but 640 in other groups.
  if (flags[kGroupPos13]) {
    if (!(group == kGroupOfI && PlainIPresent())) Raise(score, kGroupPos13, kGroupPosDot);
    Raise(score, kGroupPos13, kGroupPosAcute);
  } else {
    Raise(score, kGroupPosDot, kGroupPos13);
  }
  if (!flags[kGroupPosGrave]) Raise(score, kGroupPos15, kGroupPosGrave);
  // This is an assignment, not a Raise: position 3 loses its own score even when that was higher.
  if (flags[kGroupPos3]) score[kGroupPos3] = score[kGroupPosCircumflex];
  if (!flags[kGroupPosCaron]) Raise(score, kGroupPos12, kGroupPosCaron);
}

int NetGroupBestPosition(uint16_t* score, const uint8_t* flags, int group, int* best) {
  int p = 0;
  *best = score[0];
  // Position 0 competes without a flag, and winning there means no decision for NetGroupRescore.
  // Equal scores stay with the lower position.
  for (int q = 1; q <= kLastPosition; ++q)
    if (flags[q] && score[q] > *best) {
      *best = score[q];
      p = q;
    }
  if (group == kGroupOfI && p == kGroupPos12) {
    p = kGroupPosDot;
    // The score moves along with the position because NetGroupRescore afterwards compares each
    // member's own position score; without it a dot member could be zeroed although its position
    // won.
    score[kGroupPosDot] = score[kGroupPos12];
  }
  return p;
}

int NetGroupApplies(const Schunk* chunk) {
  const Guess* first = chunk->firstGuess;
  if (!first || !CharsetGroupAnyGet() || !NetTablesGet().group) return 0;
  if (SingleCode(first) >= 0 && CharClassTest(SingleCode(first), kClassPunctuation)) return 0;
  // The first reading that passes the filters settles the answer alone. With the best at 700, such
  // a reading at 400 says yes and one at 380 says no, even if others follow.
  for (const Guess* g = first; g; g = g->next) {
    const int code = SingleCode(g);
    if (code < 0 || (g->sources & kSourceGroupNet)) continue;
    // In a one-member chunk 'i' is merely passed over, while '/' ends the search with no.
    if (chunk->memberCount == 1 && code == 'i') continue;
    if (chunk->memberCount == 1 && code == '/') return 0;
    const int id = CharGroupGet(code);
    const uint8_t* row = id ? CharGroupRow(id) : nullptr;
    if (!row || !HasOtherMember(row, code) || code == kCodeTab || code == kCodeLineFeed) continue;
    return first->confidence - g->confidence <= kMaxLag;
  }
  return 0;
}

int NetGroupRescore(Schunk* chunk) {
  const NetTables& t = NetTablesGet();
  if (!chunk->firstGuess || !t.group || !t.netInput || !CharPositionFlags()) return SchunkBestConf(chunk);
  const std::vector<GroupMember> members = GroupMembers(chunk);
  uint16_t score[kNetGroupPositions];
  // The empty test comes first so that the network does not run when there is nothing to re-score.
  if (members.empty() || !AccentScores(chunk, score)) return SchunkBestConf(chunk);
  const uint8_t* flags = CharPositionFlags();
  // The first grouped reading, which need not be the chunk's first reading, supplies the row, the
  // group and the base confidence.
  const uint8_t* row = members.front().row;
  const int group = row[0], first = members.front().guess->confidence;
  // Merging must precede the search, since it moves scores from unflagged positions to ones that
  // can win.
  NetGroupScoreMerge(score, flags, group);
  int best = 0;
  const int p = NetGroupBestPosition(score, flags, group, &best);
  if (best < kMinBest || p == 0) return SchunkBestConf(chunk);
  bool matched = false;
  for (const GroupMember& m : members) {
    const int sq = m.position < kNetGroupPositions ? score[m.position] : 0;
    Guess* g = m.guess;
    // With best 700, a member scoring 449 is zeroed and one at 450 stays. When the dot wins, only
    // the floor of 100 applies. Members that survive at another position keep their confidence.
    if (sq < kDropBelow || (p != kGroupPosDot && best - kDropLag > sq)) {
      GuessSetConf(g, 0, kCallerGroupNet, kSourceGroupNet);
    } else if (m.position == p && m.row == row) {
      // Members of the leading row build on the first member's confidence, not their own: 600 with
      // score 600 becomes 600 + 360000 / 6000 = 660.
      GuessSetConf(g, Capped(first + first * sq / kOwnGroupDivisor), kCallerGroupNet, kSourceGroupNet);
      matched = true;
    } else if (m.position == p) {
      // In another row the base is the reading's own confidence and the gain is smaller: 500 with
      // score 600 becomes 530.
      GuessSetConf(g, Capped(g->confidence + g->confidence * sq / kOtherGroupDivisor), kCallerGroupNet,
                   kSourceGroupNet);
    }
  }
  const uint8_t* present = CharPresenceTable();
  // The row's character is added only when no reading had it, its slot is filled and the active
  // set has it. A first member at 640 gives it 642.
  if (!matched && row[p] && present && present[row[p]]) {
    const char text[2] = {static_cast<char>(row[p]), 0};
    GuessAdd(chunk, text, chunk->firstGuess->attributes, Capped(first + kAddedLead), kCallerGroupNet,
             kSourceGroupNet);
  }
  GuessSort(chunk);
  return SchunkBestConf(chunk);
}

}  // namespace tvk
