// The adaptive glyph dictionary and the grid matcher are not built yet:
// their page hooks keep four empty contexts and do nothing else.
#include "lang/lang_services.h"

namespace tvk {

namespace {
MpdContext g_mpd[kMpdContexts];
MpdContext* g_mpdCurrent;
}  // namespace

int MpdCreatePools() { return 0; }
void MpdReset() {
  for (MpdContext& c : g_mpd) c = MpdContext{};
  g_mpdCurrent = nullptr;
}
void MpdPageCommit() {}
void MpdPageDiscard() {}
MpdContext* MpdContextTable() { return g_mpd; }
MpdContext* MpdCurrentGet() { return g_mpdCurrent; }
void MpdCurrentSet(MpdContext* context) { g_mpdCurrent = context; }
void GridMatchCellsInit() {}
void GridMatchInit() {}
void GridMatchPageReset() {}

}  // namespace tvk
