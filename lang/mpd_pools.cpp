// Record storage of the adaptive glyph dictionary: entries, labels and
// templates, page-level or document-level, with the entry count kept in
// the engine state.
#include <cstdlib>
#include <cstring>

#include "core/state_vars.h"
#include "lang/grid_match.h"
#include "lang/mpd_dictionary.h"
#include "lang/mpd_pools.h"

namespace tvk {

namespace {
// Moves in step with kStateGlyphEntries: MpdEntryNew raises both, MpdEntryFree lowers both. Labels
// and templates are not counted.
int g_entryTotal;
int g_failAfter = -1;  // allocations to pass before one fails; -1 none
int g_failures;
}  // namespace

void* MpdAlloc(size_t bytes) {
  // The countdown runs only while it is not negative. Armed with 2, two calls pass, the third
  // fails and leaves -1, so exactly one allocation fails until the hook is armed again.
  if (g_failAfter >= 0 && g_failAfter-- == 0) {
    ++g_failures;
    return nullptr;
  }
  // Zeroed memory is what gives new records their null links and zero counts; the constructors
  // below set only a flag or size.
  void* p = std::calloc(1, bytes);
  if (!p) ++g_failures;
  return p;
}

void MpdFailAllocAfter(int passes) { g_failAfter = passes; }
int MpdAllocFailures() { return g_failures; }
int MpdEntryTotal() { return g_entryTotal; }

void MpdCountersReset() {
  g_entryTotal = 0;
  g_failures = 0;
  // StateVarSet adds its argument to the variable, so adding the negated current value brings it
  // to 0.
  StateVarSet(kStateGlyphEntries, -StateVarGet(kStateGlyphEntries));
}

MpdEntry* MpdEntryNew(uint32_t documentFlag) {
  auto* e = static_cast<MpdEntry*>(MpdAlloc(sizeof(MpdEntry)));
  if (!e) return nullptr;
  e->documentFlag = documentFlag;
  StateVarSet(kStateGlyphEntries, 1);
  ++g_entryTotal;
  return e;
}

void MpdAlterFree(MpdAlter* a) { std::free(a); }

// The entry must already be unlinked from its list, because its own next link is neither followed
// nor repaired here.
void MpdEntryFree(MpdEntry* e) {
  for (MpdAlter* a = e->labels; a;) {
    MpdAlter* next = a->next;
    MpdAlterFree(a);
    a = next;
  }
  GridTemplateFree(e->gridTemplate);
  std::free(e);
  StateVarSet(kStateGlyphEntries, -1);
  --g_entryTotal;
}

MpdAlter* MpdAlterNew(uint32_t documentFlag) {
  auto* a = static_cast<MpdAlter*>(MpdAlloc(sizeof(MpdAlter)));
  if (a) a->documentFlag = documentFlag;
  return a;
}

void* MpdTemplateNew(uint32_t documentFlag, uint32_t bytes) {
  // The header fields written below must fit, so a smaller request is raised first, and the raised
  // size is the one recorded.
  if (bytes < sizeof(GridTemplate)) bytes = sizeof(GridTemplate);
  auto* t = static_cast<GridTemplate*>(MpdAlloc(bytes));
  if (!t) return nullptr;
  t->ownerFlag = documentFlag;
  t->bytes = bytes;
  return t;
}

}  // namespace tvk
