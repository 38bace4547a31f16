// Inside the language data manager: the section readers that the shape and
// language file loaders call, the owners' init and free steps, and the
// language-data allocator. Only lang/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lang/lang_services.h"
#include "tvk/streams.h"

namespace tvk {

// n bytes from "languages large" (n >= 16) or one 16-byte element of
// "languages small"; freed with MemFree. Null when no memory is left.
void* LangAlloc(size_t n);
// LangAlloc(n) zero-filled.
void* LangCalloc(size_t n);

// Section readers: each consumes exactly its section body (or fails).
// Section 'c': 0, -104 short read, -130, -340 no table.
int LangCSectionRead(const StreamCallbacks* in);
int LangCTableCreate();
int LangCTableClear();
void LangCTableDestroy();
// Entries the table holds (0 without a table).
int LangCTableSize();
// Drops the entries after the first size (those of a file that failed).
void LangCTableTruncate(int size);
// Section 's' of language (0 = the shape file's base set) on a code page.
int CharsetSectionRead(int32_t language, int32_t codePage, const StreamCallbacks* in);
// Section 'f': 0 or -320.
int CharsetFSectionRead(int32_t language, const StreamCallbacks* in);
void CharsetsFreeAll();
// Section 'q': 0, or -320 on a short read.
int QSectionRead(const StreamCallbacks* in);
// The 'q' fields in force, saved before a file is read and put back when
// the file fails.
struct QFields {
  int32_t fields[kQFields];
  uint8_t specialChars[kLangSpecialChars];
};
QFields QFieldsSave();
void QFieldsRestore(const QFields& saved);
// Section 'n' of a shape file: 0, -320, -360 or -130.
int NetSectionRead(const StreamCallbacks* in);
void NetsFree();
void NetAccentFree();
// Section 't': 0, -360 or -130.
int TemplateSectionRead(const StreamCallbacks* in);
void TemplatesFree();
// Nodes of template class c that section 't' loaded (0 for unknown classes).
int TemplateNodeCount(int templateClass);
// Links node of template class c to per-character network net.
void TemplateNodeNetLink(int templateClass, int node, int net);
// Section 'm' (shape-file mode when shapeFile is true): 0 or -320.
int LexSectionRead(bool shapeFile, const StreamCallbacks* in);
// Brackets the sections of one file: LexFileEnd(true) keeps what they
// loaded, LexFileEnd(false) drops it and puts back the lexicons they replaced.
void LexFileBegin();
void LexFileEnd(bool keep);
int LexDataInit();
void LexDataFree();
void LexDataDone();

// Language sets and filters (created by LangDataInit, destroyed by LangDataDone).
int LangSetsInit();
void LangSetsFree();
int CharFilterMapCreate();
void CharFilterMapFree();

// The language map: created by LangDataInit, destroyed by LangDataDone.
int LangMapCreate();
void LangMapDestroy();
void LangCurrentRegionClear();

// The "CharSetTable.chr" table.
void CharSetTableFree();

}  // namespace tvk
