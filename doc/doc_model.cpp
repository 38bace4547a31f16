// The document model's records, defaults, font table and the operations
// that create, reset, clear and free it.
#include "doc/doc_model.h"

#include <cstring>

#include "core/memory.h"
#include "core/prop_tables.h"
#include "doc/fuzzy_average.h"
#include "doc/layout_description.h"
#include "doc/output_buffer.h"
#include "doc/para_descriptors.h"
#include "doc/para_nodes.h"
#include "doc/plyx_receiver.h"
#include "doc/tab_relations.h"

namespace tvk {

namespace {

// Holds the document model in file-level statics, one record, one page and one font table, and
// manages their lifetime. DocModelInit drops the page's pointers without freeing anything, so it
// suits a start and not a cleanup. DocModelReset renews the record and fonts but keeps the page's
// zones and lines, while DocModelClear frees the page's content. The accessors expose these same
// statics, so a change made through one is seen by every user.
constexpr uint16_t kPageSlopeFlat = 3810;

DocRecord g_doc{};
DocPage g_page{};
DocFont g_fonts[kFontCount];

void DocRecordReset() {
  g_doc = DocRecord{};
  // The setting is copied at this moment; changing it later doesn't alter the record until the
  // next reset.
  g_doc.outputFormat = static_cast<uint16_t>(SettingGet(kSettingOutputFormat));
}

template <typename T, typename Fn>
void FreeList(T* head, Fn&& each) {
  while (head) {
    // The link is read before the callback runs, because the callback frees the record.
    T* next = head->next;
    each(head);
    head = next;
  }
}

// Searches linearly; the first record wins if an id occurs twice, and null means none has it.
template <typename T>
T* FindById(T* head, int id) {
  for (T* r = head; r; r = r->next)
    if (r->id == id) return r;
  return nullptr;
}

void FreeLines(DocLine* head) {
  FreeList(head, [](DocLine* l) { DocLineFree(l); });
}

}  // namespace

DocRecord& Doc() { return g_doc; }
DocPage& DocCurrentPage() { return g_page; }
DocFont* DocFontTable() { return g_fonts; }

// Copies at most max characters, so "table" with max 3 gives "tab". The extra zeroed byte
// terminates the copy. Null comes back for null text or a failed allocation.
char* DocStringCopy(const char* text, int max) {
  if (!text) return nullptr;
  const size_t n = strnlen(text, static_cast<size_t>(max));
  auto* copy = static_cast<char*>(FaAllocZero(n + 1));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

void FontTableInit() {
  for (DocFont& f : g_fonts) {
    f = DocFont{};
    // This pitch marks an entry as unused, and FontUsable tests for it.
    f.pitch = kFreePitch;
    f.lineHeight = f.spacing = f.style = f.family = kUnsetU16;
    f.metric[0] = f.metric[1] = f.metric[2] = kUnsetI32;
  }
  // Entry 0 gets real values because font lookups fall back to index 0.
  DocFont& d = g_fonts[0];
  std::strcpy(d.name, "<DEFAULT>");
  d.pitch = 2540;
  d.lineHeight = 41;
  d.spacing = 10;
  d.style = 1;
  d.pointSize = 10;
  d.widthPercent = 100;
  g_doc.fontBase = g_doc.fontMax = 0;
}

int DocModelInit() {
  // A failure returns before any state has been touched.
  if (int r = FaCreatePools(); r != 0) return r;
  g_page = DocPage{};
  OutputBufferForget();
  FzListsForget();
  DescriptorListsForget();
  RelationListForget();
  FzResetTolerances();
  DocRecordReset();
  PlyxReceiverReset();
  FontTableInit();
  return 0;
}

void DocModelReset(int layoutFile) {
  FzFreeAll();
  PpdFreeAll();
  TpdFreeAll();
  RelationFreeAll();
  FontTableInit();
  DocRecordReset();
  PlyxReceiverReset();
  // The lines outlive the reset, so their written marks have to be cleared one by one.
  for (DocZone* z = g_page.zoneHead; z; z = z->next)
    for (DocLine* l = z->lineHead; l; l = l->next) l->flags &= ~kLfWritten;
  if (layoutFile) FaReadLayout();
}

// The line's font changes aren't freed here: they belong to the zone's list, and DocZoneFree
// releases them once from there. The line isn't unlinked either, so the caller must drop its own
// pointers to it.
void DocLineFree(DocLine* line) {
  if (!line) return;
  FreeList(line->gapHead, [](WhiteMarkup* g) { WhiteMarkupFree(g); });
  FreeList(line->markerHead, [](InlineMarker* m) {
    MemFree(m->text);
    MemFree(m);
  });
  MemFree(line->attr);
  MemFree(line);
}

void DocZoneFree(DocZone* zone) {
  if (!zone) return;
  MemFree(zone->string16);
  MemFree(zone->string17);
  MemFree(zone->string18);
  MemFree(zone->pairs);
  MemFree(zone->chars);
  PieceListFree(zone->pieces);
  FreeLines(zone->lineHead);
  FreeLines(zone->line2Head);
  ParaListFree(zone);
  FreeList(zone->fontHead, [](FontChange* c) { MemFree(c); });
  FreeList(zone->refHead, [](ZoneRefChange* c) { MemFree(c); });
  MemFree(zone);
}

void DocModelFree() {
  FreeList(g_page.tableHead, [](DocTable* t) {
    MemFree(t->columns);
    MemFree(t->rows);
    MemFree(t);
  });
  FreeList(g_page.zoneHead, [](DocZone* z) { DocZoneFree(z); });
  FreeList(g_page.ruleHead, [](DocRule* r) { MemFree(r); });
  FreeList(g_page.areaHead, [](DocArea* a) {
    MemFree(a->title);
    MemFree(a);
  });
  // The heads must be cleared once the records are gone, or a lookup by id would walk freed memory
  // and a second call would free it again.
  g_page.zoneHead = g_page.zoneTail = nullptr;
  g_page.areaHead = g_page.areaTail = nullptr;
  g_page.ruleHead = g_page.ruleTail = nullptr;
  g_page.tableHead = g_page.tableTail = nullptr;
  g_page.number = 0;
  g_page.orientation = 0;
  g_page.slope = 0;
  std::memset(g_page.endValues, 0, sizeof g_page.endValues);
  g_page.textLeft = g_page.textRight = g_page.textTop = g_page.textBottom = 0;
  g_page.relativeDone = 0;
  g_page.privateIds = 0;
  g_doc.pageOpen = 0;
}

void DocModelClear() {
  DocModelFree();
  PlyxReceiverReset();
}

void PlyxPageOpenClear() { g_doc.pageOpen = 0; }

void OutputListsFree() {}

DocZone* ZoneFindById(int id) { return FindById(g_page.zoneHead, id); }
DocArea* DocAreaFindById(int id) { return FindById(g_page.areaHead, id); }
DocRule* DocRuleFindById(int id) { return FindById(g_page.ruleHead, id); }
DocTable* DocTableFindById(int id) { return FindById(g_page.tableHead, id); }

}  // namespace tvk
