// Language data are not built yet. The character-set table loader checks
// the table's header and marks the table loaded; the shape and language
// loaders read nothing and report no language.
#include "lang/lang_services.h"

#include "core/state_vars.h"
#include "tvk/defines.h"

namespace tvk {

namespace {
// Reads up to and including the character c; false at the end of data.
bool SkipPast(const StreamCallbacks* in, int c) {
  for (;;) {
    int ch = in->getc(in->handle);
    if (ch < 0) return false;
    if (ch == c) return true;
  }
}
}  // namespace

int LangDataInit() { return 0; }
void LangDataDone() {}

int CharSetTableLoad(const StreamCallbacks* in) {
  if (StateWord() & kStCharSetLoaded) return kErrCharSetLoaded;
  if (!SkipPast(in, '=') || in->getc(in->handle) != 'S') return kErrCharSetTable;
  StateVarSet(1, static_cast<int32_t>(kStCharSetLoaded));
  return 0;
}

void LangDataUnload(int) {}
int ShpFileLoad(const StreamCallbacks*) { return 0; }
int LngFileLoad(const StreamCallbacks*) { return kErrLanguageFile; }
int LangComboRegister(int, const int32_t*) { return 0; }
int LangSetNew(int, const PropRecord*) { return 0; }
int MpdCreatePools() { return 0; }

namespace {
MpdContext g_mpd[kMpdContexts];
MpdContext* g_mpdCurrent;
}  // namespace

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
void LexWorkspaceCreate() {}
void LexWorkspaceFree() {}
void LangCurrentReset() {}
void CharsetBuildFromTable() {}

}  // namespace tvk
