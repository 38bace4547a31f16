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
void MpdReset();

}  // namespace tvk
