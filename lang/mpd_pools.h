// Record storage of the adaptive glyph dictionary.
#pragma once

#include <cstdint>

#include "lang/mpd_dictionary.h"

namespace tvk {

// A zeroed entry with the flag; kStateGlyphEntries and the total + 1.
MpdEntry* MpdEntryNew(uint32_t documentFlag);
// Frees the entry, its labels and template; kStateGlyphEntries and total − 1.
void MpdEntryFree(MpdEntry* e);
MpdAlter* MpdAlterNew(uint32_t documentFlag);
void MpdAlterFree(MpdAlter* a);
// A zeroed block of at least a template header carrying the flag.
void* MpdTemplateNew(uint32_t documentFlag, uint32_t bytes);
// Entry total, failure count and kStateGlyphEntries back to 0.
void MpdCountersReset();

}  // namespace tvk
