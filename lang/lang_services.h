// Services of the language data manager and the adaptive dictionary that
// engine start, language selection and page close call.
#pragma once

#include <cstdint>

#include "core/prop_tables.h"
#include "tvk/streams.h"

namespace tvk {

int LangDataInit();
void LangDataDone();
// Loads "CharSetTable.chr" from the stream: 0, -1100 malformed header,
// -1110 already loaded.
int CharSetTableLoad(const StreamCallbacks* in);
void LangDataUnload(int mode);
int ShpFileLoad(const StreamCallbacks* in);
// The file's language number, or a negative code.
int LngFileLoad(const StreamCallbacks* in);
int LangComboRegister(int count, const int32_t* numbers);
int LangSetNew(int count, const PropRecord* records);
int MpdCreatePools();
// Empties the four dictionary contexts and clears the current one.
void MpdReset();
void MpdPageCommit();
void MpdPageDiscard();

// One context of the adaptive glyph dictionary, keyed by image mode and
// resolution, with the number of labels it holds.
struct MpdContext {
  int32_t imageMode, xResolution, yResolution;
  bool selected;
  int32_t liveLabels;
};
inline constexpr int kMpdContexts = 4;
MpdContext* MpdContextTable();
MpdContext* MpdCurrentGet();
void MpdCurrentSet(MpdContext* context);

void GridMatchCellsInit();
void GridMatchInit();
void GridMatchPageReset();
void LexWorkspaceCreate();
void LexWorkspaceFree();
void LangCurrentReset();
void CharsetBuildFromTable();

}  // namespace tvk
