// State variables: the state table over the state record, with the update
// mode of each variable.
#include "core/state_vars.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "tvk/defines.h"

namespace tvk {

namespace {

// Holds the engine's state variables in one record behind a property table and gives each an
// update mode that decides what a set means. StateVarSet finds the row, reads the old value,
// combines it with the new one in Updated and writes the result back. StateVarsInit must run
// before the variables are used, since it fills in the defaults and stores the version string. The
// StateWord is also reachable directly as the first integer, which lets it be replaced whole.
enum class UpdateMode { kBits, kAdd, kMaximum, kIgnored, kAssign };

constexpr int kStateVarRows = 28;

// One row is a string, which leaves 27 integers. A second string row would need a field of its
// own, because StateRows gives every non-integer row the offset of version.
struct StateRecord {
  int32_t ints[kStateVarRows - 1];
  char* version;  // kStateVersion
};

struct StateVarSpec {
  int32_t id;
  int32_t type;
  int32_t defaultValue;
  UpdateMode mode;
};

using M = UpdateMode;
// In table order. kStateWordVar defaults to 0, not to the ready bit: the
// engine is ready only when its start has succeeded.
constexpr StateVarSpec kStateVarSpecs[kStateVarRows] = {
    {kStateWordVar, kPropInt, 0, M::kBits},
    {kStateRecogWords, kPropInt, 0, M::kAdd},
    {kStateRecogWordPasses, kPropInt, 0, M::kAdd},
    {kStateRecogCount4, kPropInt, 0, M::kAdd},
    {kStateRecogCount5, kPropInt, 0, M::kAdd},
    {kStateRecogSum, kPropInt, 0, M::kAdd},
    {kStateRecogMaximum, kPropInt, 0, M::kMaximum},
    {kStatePageNumber, kPropInt, 0, M::kAssign},
    {kStatePagePart, kPropInt, 0, M::kAssign},
    {kStateOrientation, kPropInt, 0, M::kAssign},
    {kStateSkewMeasure, kPropInt, 0, M::kAssign},
    {kStateSkewAngle, kPropInt, 0, M::kAssign},
    {kStateSkewConfidence, kPropInt, 0, M::kAssign},
    {kStatePageRotation, kPropInt, 0, M::kAssign},
    {kStateUpsideDownVote, kPropInt, 0, M::kAssign},
    {kStateDarkPage, kPropInt, 0, M::kAssign},
    {kStateMaxOutlinePoints, kPropInt, 0, M::kAssign},
    {kStateRasterCodePath, kPropInt, 0, M::kAssign},
    {kStateFontCount, kPropInt, 0, M::kAdd},
    {kStateGlyphEntries, kPropInt, 0, M::kAdd},
    {kStateFatalError, kPropInt, 0, M::kAssign},
    {kStateStrokeClass, kPropInt, 0, M::kAssign},
    {kStateVersion, kPropString, 0, M::kIgnored},
    {kStateDeclareReset20, kPropInt, 0, M::kAssign},
    {kStateDeclareReset21, kPropInt, 0, M::kAssign},
    {kStateShapeKind, kPropInt, 0, M::kAssign},
    {kStateShapeCodePage, kPropInt, 0, M::kAssign},
    {kStateLexiconLoaded, kPropInt, 0, M::kAssign},
};

constexpr std::array<PropTableRow, kStateVarRows + 1> StateRows() {
  std::array<PropTableRow, kStateVarRows + 1> rows{};
  size_t ints = 0;
  for (int i = 0; i < kStateVarRows; ++i) {
    const StateVarSpec& s = kStateVarSpecs[i];
    // The integer index does not advance on the string row, so kStateDeclareReset20, the row after
    // kStateVersion, takes ints[22].
    const size_t offset = s.type == kPropInt ? offsetof(StateRecord, ints) + sizeof(int32_t) * ints++
                                             : offsetof(StateRecord, version);
    rows[i] = PropTableRow{s.id, s.type, s.defaultValue, 0, static_cast<int32_t>(offset), nullptr};
  }
  rows[kStateVarRows] = PropTableRow{kPropTableEnd, 0, 0, 0, 0, nullptr};
  return rows;
}

std::array<PropTableRow, kStateVarRows + 1> g_stateTable = StateRows();
StateRecord g_state;

// The StateWord is the first integer field.
static_assert(kStateVarSpecs[0].id == kStateWordVar && kStateVarSpecs[0].type == kPropInt);
int32_t& Word() { return g_state.ints[0]; }

int32_t Updated(UpdateMode mode, int32_t old, int32_t v) {
  switch (mode) {
    case M::kBits: {
      const auto bits = static_cast<uint32_t>(v);
      // A positive value sets its bits and keeps the others: 0x11 with 0x2 gives 0x13.
      if (v > 0) return static_cast<int32_t>(static_cast<uint32_t>(old) | bits);
      // A negative value clears the bits of its magnitude: 0x11 with -0x10 gives 0x1. Negating as
      // unsigned keeps INT32_MIN defined. Setting some bits and clearing others therefore takes
      // two calls.
      if (v < 0) return static_cast<int32_t>(static_cast<uint32_t>(old) & ~(0u - bits));
      // Zero clears the whole word; it does not mean "no change".
      return 0;
    }
    case M::kAdd: {
      // Adding zero resets the counter.
      if (v == 0) return 0;
      // The 64-bit sum cannot overflow, so the clamp sees the true total: 5 with -8 ends at 0, and
      // INT32_MAX with 1 stays at INT32_MAX.
      const int64_t sum = static_cast<int64_t>(old) + v;
      return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX));
    }
    // Zero or a negative value restarts the maximum at 0; otherwise 7 with 4 stays 7.
    case M::kMaximum: return v > 0 ? std::max(old, v) : 0;
    case M::kIgnored: return old;
    case M::kAssign: break;
  }
  return v;
}

}  // namespace

PropTableRow* StateVarTable() { return g_stateTable.data(); }

int StateVarsInit() {
  PropTableDefaults(StateVarTable(), &g_state);
  // Goes straight to the table because StateVarSet ignores kStateVersion. The length passed
  // excludes the terminator, 8 for the present string.
  const int stored =
      PropTableSet(PropRecord{kStateVersion, 0, static_cast<int32_t>(std::strlen(kVersionString)),
                              const_cast<char*>(kVersionString)},
                   StateVarTable(), &g_state);
  if (stored != kOk) return stored;
  // A write and read back through the public calls checks that table, modes and record work
  // together before engine start goes on.
  StateVarSet(kStateRasterCodePath, 1);
  return StateVarGet(kStateRasterCodePath) == 1 ? kOk : kErrSelfTest;
}

void StateVarsFree() { PropTableFreeStrings(StateVarTable(), &g_state); }

int StateVarSet(int id, int32_t value) {
  const PropTableRow* row = PropTableFind(id, StateVarTable());
  if (!row) return kErrPropertyId;
  // The row's position indexes the spec list, so both arrays must keep the same order.
  const UpdateMode mode = kStateVarSpecs[row - StateVarTable()].mode;
  // Leaves before the read and write below, which would otherwise send the string row a record
  // with a null pointer.
  if (mode == M::kIgnored) return kOk;
  PropRecord r{id, 0, 0, nullptr};
  PropTableGet(r, StateVarTable(), &g_state);
  r.value = Updated(mode, r.value, value);
  return PropTableSet(r, StateVarTable(), &g_state);
}

int32_t StateVarGet(int id) {
  PropRecord r{id, kPropNoValue, 0, nullptr};
  PropTableGet(r, StateVarTable(), &g_state);
  return r.value;
}

const char* StateVersionString() { return g_state.version; }

bool ShapeSetMatches(int32_t n) {
  const int32_t codePage = StateVarGet(kStateShapeCodePage);
  // With code page 0 every n matches; with 1252 loaded only 1252 does.
  return codePage < 1 || codePage == n;
}

// Bypasses the bit mode, so one call can set and clear bits together, as PageClose does when it
// rebuilds the word from the bits it keeps.
void StateWordReset(uint32_t word) { Word() = static_cast<int32_t>(word); }
uint32_t StateWord() { return static_cast<uint32_t>(Word()); }

}  // namespace tvk
