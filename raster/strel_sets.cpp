// The two predefined structuring-element sets. The first: two families of
// 31 two-point elements (anchored on the left or the right point), the
// vertical lines, and 25 named shapes of which 17 are numbered. The second:
// 48 elements, mostly 3 x 3 hit-or-miss templates, numbered in build order;
// the hit-or-miss fill and the region statistics use them.
#include <cstring>
#include <string>

#include "core/memory.h"
#include "raster/rast_status.h"
#include "raster/strel.h"

namespace tvk {
namespace {

constexpr int kTwoPointCount = 31;
// Slots are indexed directly by line length, so slot 0 and the lengths StrelBuildStd skips, such
// as 22, stay null.
constexpr int kLineSlots = 40;
constexpr int kNamedCount = 25;
constexpr int kSetCount = 48;

Strel** g_twoPoint[2];  // [0] left-anchored, [1] right-anchored
Strel** g_lines;
Strel* g_named[kNamedCount];
Strel* g_set[kSetCount];

// A named shape: size, anchor, cell rows ('X' black, '1' black, '2' white,
// anything else ignored, rows separated by '/'; empty: solid), separable
// mark, registry flags, and the numbered id or the name.
struct Shape {
  int columns, rows, ax, ay;
  const char* cells;
  int separable, dilation, erosion;
  int id;
  const char* name;
};

constexpr Shape kNamed[kNamedCount] = {
    {1, 1, 0, 0, "", 1, 0, 0, -1, "unit"},
    {2, 2, 0, 0, "", 1, 1, 1, 0, nullptr},
    {3, 3, 1, 1, "", 1, 1, 1, 1, nullptr},
    {4, 4, 1, 1, "", 1, 1, 1, 2, nullptr},
    {5, 5, 2, 2, "", 1, 1, 1, 3, nullptr},
    {6, 6, 2, 2, "", 1, 1, 1, 4, nullptr},
    {2, 1, 0, 0, "", 0, 0, 0, 5, nullptr},
    {2, 1, 1, 0, "", 0, 1, 1, 6, nullptr},
    {1, 2, 0, 1, "", 0, 0, 0, 7, nullptr},
    {3, 1, 1, 0, "", 0, 1, 0, 8, nullptr},
    {3, 1, 0, 0, "", 0, 0, 0, 9, nullptr},
    {3, 1, 2, 0, "", 0, 1, 1, 10, nullptr},
    {3, 2, 1, 0, "", 1, 0, 0, 11, nullptr},
    {2, 3, 0, 1, "", 1, 0, 0, 12, nullptr},
    {4, 2, 1, 0, "", 1, 0, 0, 13, nullptr},
    {2, 4, 0, 1, "", 1, 0, 0, 14, nullptr},
    {5, 3, 2, 1, "", 1, 0, 0, 15, nullptr},
    {3, 5, 1, 2, "", 1, 0, 0, 16, nullptr},
    {3, 3, 1, 1, ".X./XXX/.X.", 0, 1, 0, -1, "plus"},
    {4, 4, 1, 1, ".XX./XXXX/XXXX/.XX.", 0, 0, 0, -1, "round4"},
    {6, 6, 2, 2, "..XX../.XXXX./XXXXXX/XXXXXX/.XXXX./..XX..", 0, 0, 0, -1, "round6"},
    {4, 3, 1, 1, ".XX./XXXX/.XX.", 0, 0, 0, -1, "oval4x3"},
    {3, 4, 1, 1, ".X./XXX/XXX/.X.", 0, 0, 0, -1, "oval3x4"},
    {2, 2, 0, 0, ".X/X.", 0, 0, 0, -1, "diag-up"},
    {2, 2, 0, 0, "X./.X", 0, 0, 0, -1, "diag-down"},
};

// Registry flags of the two-point families by index: bit 0 dilation, bit 1 erosion.
constexpr char kLeftFlags[] = "0333333333233030033301003000030";
constexpr char kRightFlags[] = "3333333033030030000330000000000";

// The shift binds before the mask: digit '2' gives 2 >> 1 & 1 = 1 for bit 1 and 2 >> 0 & 1 = 0 for
// bit 0, so that element asks for erosion code only.
int Flag(const char* table, int index, int bit) { return (table[index] - '0') >> bit & 1; }

// Element of the given size and anchor with the cells of a row pattern;
// null when it cannot be allocated.
Strel* MakeElement(int columns, int rows, int ax, int ay, const std::string& cells, int separable) {
  auto* s = static_cast<Strel*>(StrelCalloc(1, sizeof(Strel)));
  if (!s) return nullptr;
  s->cells = StrelAllocRows(columns, rows);
  if (!s->cells) {
    MemFree(s);
    return nullptr;
  }
  s->columns = static_cast<uint16_t>(columns);
  s->rows = static_cast<uint16_t>(rows);
  s->anchorX = static_cast<int16_t>(ax);
  s->anchorY = static_cast<int16_t>(ay);
  s->separable = static_cast<uint16_t>(separable);
  // Lets StrelRecompileAll try code generation; it clears the mark when a compile yields nothing,
  // so later rebuilds skip the element.
  s->compileWanted = 1;
  // i runs through the pattern without a break: the inner loop steps it per cell and the outer
  // loop once more per row to pass the '/'. In the 2 x 2 pattern "21/12" row 1 starts at i = 3. A
  // non-empty pattern therefore needs columns * rows + rows - 1 characters, here 5.
  size_t i = 0;
  for (int r = 0; r < rows; ++r, ++i)
    for (int c = 0; c < columns; ++c, ++i) {
      const char ch = cells.empty() ? 'X' : cells[i];
      s->cells[r][c] = ch == 'X' || ch == '1' ? 1 : ch == '2' ? 2 : 0;
    }
  return s;
}

// Rows of `columns` ignored cells with `marks` (row, pattern ending at the
// last column) drawn in.
std::string Sparse(int columns, int rows, std::initializer_list<std::pair<int, const char*>> marks) {
  std::string row(static_cast<size_t>(columns), '0'), out;
  // Room for 16 rows; the tallest caller passes 13.
  std::string lines[16];
  for (int r = 0; r < rows; ++r) lines[r] = row;
  for (const auto& [r, pattern] : marks) {
    // Right-aligns the pattern, which must not be longer than columns or the start position would
    // wrap below zero. Three columns and five rows with "201" on rows 0, 2 and 4 give
    // "201/000/201/000/201".
    const size_t n = std::strlen(pattern);
    lines[r].replace(static_cast<size_t>(columns) - n, n, pattern);
  }
  for (int r = 0; r < rows; ++r) out += lines[r] + (r + 1 < rows ? "/" : "");
  return out;
}

struct SetElement {
  int columns, rows, ax, ay;
  std::string cells;
  int erosion;
};

// The second set in build order (element k + 1 at index k).
SetElement SetSpec(int k) {
  // The cases cover elements 1, 2 and 23 .. 48; elements 3 .. 22 leave the switch for the 3 x 3
  // table below. k must be 0 .. 47.
  switch (k + 1) {
    case 1: return {2, 2, 0, 0, "21/12", 1};
    case 2: return {2, 2, 1, 0, "12/21", 1};
    case 23: return {4, 6, 1, 2, "2222/2002/2002/2002/2002/2222", 1};
    case 24: return {6, 4, 2, 1, "222222/200002/200002/222222", 1};
    case 25: return {1, 2, 0, 0, "2/1", 0};
    case 26: return {1, 2, 0, 1, "1/2", 0};
    case 27: return {2, 1, 1, 0, "12", 0};
    case 28: return {2, 1, 0, 0, "21", 1};
    case 29: return {2, 2, 1, 1, "02/21", 0};
    case 30: return {2, 2, 0, 1, "20/12", 0};
    case 31: return {2, 2, 1, 0, "21/02", 0};
    case 32: return {2, 2, 0, 0, "12/20", 0};
    case 33: return {2, 2, 1, 1, "21/11", 0};
    case 34: return {2, 2, 0, 1, "12/11", 0};
    case 35: return {2, 2, 1, 0, "11/21", 0};
    case 36: return {2, 2, 0, 0, "11/12", 0};
    case 37: return {3, 3, 1, 1, "201/010/102", 0};
    case 38: return {3, 3, 1, 1, "102/010/201", 0};
    case 39: return {3, 3, 1, 1, "020/212/020", 0};
    case 40: return {3, 3, 0, 0, "210/220/002", 1};
    case 41:
    case 43: {
      // Elements 41 and 43 share these cells and differ only in anchor, (3, 6) against (0, 0). The
      // pair of 2 and 1 moves one column left every four rows: columns 3 and 5 on row 0, columns 0
      // and 2 on row 12.
      std::string c;
      const char* rows[13] = {"000201", "000000", "000000", "000000", "002010", "000000", "000000",
                              "000000", "020100", "000000", "000000", "000000", "201000"};
      for (int r = 0; r < 13; ++r) c += std::string(rows[r]) + (r < 12 ? "/" : "");
      return {6, 13, k + 1 == 41 ? 3 : 0, k + 1 == 41 ? 6 : 0, c, 1};
    }
    case 42:
    case 44:
      return {3,
              13,
              k + 1 == 42 ? 1 : 0,
              k + 1 == 42 ? 6 : 0,
              Sparse(3, 13, {{0, "201"}, {4, "201"}, {8, "201"}, {12, "201"}}),
              1};
    case 45: return {5, 9, 0, 0, Sparse(5, 9, {{0, "00201"}, {4, "02010"}, {8, "20100"}}), 1};
    case 46: return {3, 9, 0, 0, Sparse(3, 9, {{0, "201"}, {4, "201"}, {8, "201"}}), 1};
    case 47: return {5, 5, 0, 0, Sparse(5, 5, {{0, "00201"}, {2, "02010"}, {4, "20100"}}), 1};
    case 48: return {3, 5, 0, 0, Sparse(3, 5, {{0, "201"}, {2, "201"}, {4, "201"}}), 1};
    default: break;
  }
  // Elements 3 .. 22: 3 x 3, anchored at the centre.
  static const char* const k3x3[20][2] = {
      {"010/202/020", "0"}, {"011/200/020", "1"}, {"110/002/020", "1"}, {"111/000/020", "1"},
      {"110/102/020", "0"}, {"020/201/020", "0"}, {"001/201/020", "1"}, {"020/201/001", "1"},
      {"001/201/001", "1"}, {"011/201/020", "0"}, {"020/102/020", "0"}, {"100/102/020", "1"},
      {"020/102/100", "1"}, {"100/102/100", "1"}, {"020/102/110", "0"}, {"020/212/010", "0"},
      {"020/200/011", "1"}, {"020/002/110", "1"}, {"020/000/111", "1"}, {"020/201/011", "0"},
  };
  // Element 3 arrives as k = 2 and takes entry 0, element 22 as k = 21 and takes entry 19. The
  // second string is a single digit, turned into the erosion flag.
  return {3, 3, 1, 1, k3x3[k - 2][0], k3x3[k - 2][1][0] - '0'};
}

}  // namespace

Strel* StrelMakeTwoPoint(int index, int kind, int dilation, int erosion) {
  // An index of 3 gives "X...X", five cells with the anchor at column 0 for kind 1 and at column 4
  // otherwise.
  std::string cells(static_cast<size_t>(index + 2), '.');
  cells.front() = cells.back() = 'X';
  Strel* s = MakeElement(index + 2, 1, kind == 1 ? 0 : index + 1, 0, cells, 0);
  // The registry stores the pointer without owning it, so the element must live until StrelQuit
  // empties the registry. A full registry does not stop the element from being returned.
  if (s) StrelRegister(s, dilation, erosion);
  return s;
}

Strel* StrelMakeLine(int n, int dilation, int erosion) {
  // An even length puts the anchor on the lower of the two middle cells: n = 4 gives row 2, and so
  // does n = 5.
  Strel* s = MakeElement(1, n, 0, n / 2, "", 0);
  if (s) StrelRegister(s, dilation, erosion);
  return s;
}

// Overwrites the table pointers, so an earlier build must be freed first, as StrelBuildAll does
// through StrelQuit. Two-point elements and lines are registered as they are made, while named
// shapes wait for StrelRegisterStd.
int StrelBuildStd() {
  for (int family = 0; family < 2; ++family) {
    g_twoPoint[family] = static_cast<Strel**>(StrelCalloc(kTwoPointCount, sizeof(Strel*)));
    if (!g_twoPoint[family]) continue;
    const char* flags = family == 0 ? kLeftFlags : kRightFlags;
    for (int i = 0; i < kTwoPointCount; ++i)
      g_twoPoint[family][i] = StrelMakeTwoPoint(i, family == 0 ? 1 : 2, Flag(flags, i, 0), Flag(flags, i, 1));
  }
  g_lines = static_cast<Strel**>(StrelCalloc(kLineSlots, sizeof(Strel*)));
  // Lengths 1 .. 21 and the six multiples of three from 24 to 39 make 27 lines. With 62 two-point
  // elements, 25 named shapes and the 48 of the second set that is 162 registry entries, below
  // kStrelRegistryCapacity.
  if (g_lines)
    for (int n = 1; n < kLineSlots; ++n)
      if (n <= 21 || n % 3 == 0) g_lines[n] = StrelMakeLine(n, 1, 1);
  for (int k = 0; k < kNamedCount; ++k) {
    const Shape& s = kNamed[k];
    g_named[k] = MakeElement(s.columns, s.rows, s.ax, s.ay, s.cells, s.separable);
    if (!g_named[k]) return kRastNoMemory;
  }
  return 0;
}

// A shape with both flags 0, such as "unit", is registered too: StrelRecompileAll and
// StrelFreeCodeAll then release its codes, but none are built.
void StrelRegisterStd() {
  for (int k = 0; k < kNamedCount; ++k)
    if (g_named[k]) StrelRegister(g_named[k], kNamed[k].dilation, kNamed[k].erosion);
}

// The registry still points at the freed elements afterwards, so it has to be emptied before the
// next walk over it; StrelQuit does both.
void StrelStdFree() {
  for (Strel**& family : g_twoPoint) {
    if (!family) continue;
    for (int i = 0; i < kTwoPointCount; ++i) StrelFree(&family[i]);
    MemFree(family);
    family = nullptr;
  }
  if (g_lines) {
    for (int n = 0; n < kLineSlots; ++n) StrelFree(&g_lines[n]);
    MemFree(g_lines);
    g_lines = nullptr;
  }
  for (Strel*& s : g_named) StrelFree(&s);
}

void StrelStdReset() {
  g_twoPoint[0] = g_twoPoint[1] = nullptr;
  g_lines = nullptr;
  for (Strel*& s : g_named) s = nullptr;
}

Strel* StrelGetStd(int id) {
  // The id >= 0 test keeps -1, the mark of unnumbered shapes, from matching "unit".
  for (int k = 0; k < kNamedCount; ++k)
    if (kNamed[k].id == id && id >= 0) return g_named[k];
  return nullptr;
}

Strel* StrelGetTwoPoint(int index, int kind) {
  Strel** family = g_twoPoint[kind == 1 ? 0 : 1];
  return family && index >= 0 && index < kTwoPointCount ? family[index] : nullptr;
}

Strel* StrelGetLine(int n) { return g_lines && n >= 0 && n < kLineSlots ? g_lines[n] : nullptr; }

Strel* StrelGetNamed(const char* name) {
  if (!name) return nullptr;
  // Numbered shapes have a null name and must be skipped before strcmp.
  for (int k = 0; k < kNamedCount; ++k)
    if (kNamed[k].name && std::strcmp(kNamed[k].name, name) == 0) return g_named[k];
  return nullptr;
}

int StrelSetBuild() {
  for (int k = 0; k < kSetCount; ++k) {
    const SetElement e = SetSpec(k);
    g_set[k] = MakeElement(e.columns, e.rows, e.ax, e.ay, e.cells, 0);
    // Elements built before the failure stay in g_set, where StrelSetCompile can register them and
    // StrelSetFree releases them.
    if (!g_set[k]) return kRastNoMemory;
  }
  return 0;
}

void StrelSetFree() {
  for (Strel*& s : g_set) StrelFree(&s);
}

void StrelSetReset() {
  for (Strel*& s : g_set) s = nullptr;
}

// Generates no code itself: it records the wanted erosion flags, and StrelRecompileAll compiles
// from them. SetSpec is asked again because the Strel record does not keep the flag.
int StrelSetCompile() {
  for (int k = 0; k < kSetCount; ++k)
    if (g_set[k]) StrelRegister(g_set[k], 0, SetSpec(k).erosion);
  return 0;
}

Strel* StrelSetGet(int number) { return number >= 1 && number <= kSetCount ? g_set[number - 1] : nullptr; }

}  // namespace tvk
