// Services of the language data subsystem: the manager that engine start,
// language selection and engine stop call; language combinations and sets;
// "CharSetTable.chr"; the class queries over the active character set; the
// per-language special characters; and the adaptive dictionary's page hooks.
#pragma once

#include <cstdint>

#include "core/prop_tables.h"
#include "tvk/streams.h"
#include "tvk/types.h"
// The template classifier, the character label images and the networks
// that text recognition calls.
#include "lang/char_features.h"
#include "lang/char_image.h"
#include "lang/net_accent.h"
#include "lang/net_digit.h"
#include "lang/net_forward.h"
#include "lang/net_group.h"
#include "lang/template_classify.h"

namespace tvk {

struct WordChunk;

// ---- Manager -----------------------------------------------------------------

// Creates the language pools, the lexicon owner, the section-c table, the
// language map, the filter map and the language sets (default set 1).
// 0 or kErrNoMemory.
int LangDataInit();
// Engine stop: frees every section's data and every owner LangDataInit made.
void LangDataDone();
// Frees every loaded shape and language section, clears kStateShapeCodePage
// and kStLanguageLoaded. 0, or the API guard's refusal.
int LangDataUnload(int mode);
// Loads a shape file: its code page, or kErrLanguageFile malformed, kErrCodePage another code
// page than the loaded shape set, kErrShapeLoaded a shape file already loaded (also
// after a failed one, until LangDataUnload), kErrState refused by the guard.
int ShpFileLoad(const StreamCallbacks* in);
// Loads a language file: its language number, or kErrLanguageFile malformed (also
// when a section failed), kErrCodePage another code page (except language 47).
int LngFileLoad(const StreamCallbacks* in);

// ---- Combinations and regions ------------------------------------------------

// Combination id of the languages: the number itself for one, 0 for none,
// a new id from 256 up for two or more (registered anew each time).
int LangComboRegister(int count, const int32_t* numbers);
// Copies up to capacity language numbers of combination id; their count.
int LangComboCopy(int32_t id, int32_t* out, int capacity);
// Every language number ever placed in a combination, in first order.
int LangKnownList(int32_t* out, int capacity);
// The languages of the region's language set: their count, the property
// lookup's negative code, or kErrLanguageFile when the set or combination is missing.
int RegionLanguagesGet(int region, int32_t* out, int capacity);
// Makes the word's region (zone, or its child holding the box) current and
// selects its character set and lexicons when its language set differs.
void LangUseWordRegion(int zone, const Box& box);
// Forgets the current region (start of every recognition run).
void LangCurrentReset();
// The current word region, 65535 when none.
int LangCurrentRegion();

// ---- Language sets -------------------------------------------------------------

enum LangSetType : int {
  kLangSetSource = 1,       // lexicon sources
  kLangSetFilter = 2,       // character filter ids
  kLangSetSourceFlags = 3,  // lexicon source flags
  kLangSetCombination = 4,  // the language combination id (one value)
};
// Lexicon mode words of a set.
enum LexMode : uint32_t { kLexModeShapeOnly = 0, kLexModeLanguages = 1 };

struct LangSetRecord {
  int32_t type;
  uint32_t value;
};
// A new set of the records: its id (from 1 up), kErrPropertyId for a type outside
// 1..4 (nothing registered), kErrState before LangDataInit.
int LangSetCreate(int count, const LangSetRecord* records, uint32_t modeWord);
// LangSetCreate with lexicon mode 1, from property-style records {type, value}.
int LangSetNew(int count, const PropRecord* records);
// True when the id names a registered language set.
bool LangSetExists(int32_t set);
// The set's (type, value) pairs: types 1, then 3, then 2, then the type-4
// value; answers the pair count (pairs beyond capacity are not written).
int LangSetItems(int32_t set, LangSetRecord* pairs, int capacity, uint32_t* modeWord);
// The values of one type: their count, or kErrInvalidArgument for a type outside 1..4.
int LangSetValues(int32_t set, int type, uint32_t* values, int capacity);
// The region's character filter into buffer (258 bytes, zero-terminated):
// its length; without a filter the region's set id (or its lookup's
// negative code); kErrState before LangDataInit.
int RegionCharFilterGet(int region, uint8_t* buffer);

// ---- "CharSetTable.chr" --------------------------------------------------------

inline constexpr int kCharSetTableRows = 90;
inline constexpr int kCharSetListBytes = 257;  // a list: 255 codes, terminator
// 0; kErrCharSetTable malformed (header, or a field that does not fit the table);
// kErrCharSetLoaded already loaded; -1 no memory. Data ending inside a record's first
// list answers 0 without marking the table loaded.
int CharSetTableLoad(const StreamCallbacks* in);
// Row n's two lists (257-byte buffers); empty strings for a row outside
// 0..89, an undefined row or one whose flags word is 1.
void CharSetTableStrings(int n, uint8_t* list1, uint8_t* list2);

// ---- Character sets -------------------------------------------------------------

// Derives a set from "CharSetTable.chr" for every known language with a
// non-empty list 1 and no set yet.
void CharsetBuildFromTable();
// Activates the set of the region's languages (merged and filtered as needed).
void CharsetSelectForRegion(int region);

// Class queries on the active set; codes outside 0..276, and codes without
// a record, answer 0. "Present": in the presence table in use; "active":
// present or reachable. Test forms answer 1 when a masked bit is set, Get
// forms the masked field itself.
int CharPosTest(int code, int mask);             // present: position & mask
int CharPosGet(int code, int mask);              // present: position & mask
int CharShapeTest(int code, int mask);           // present: shape & mask
int CharShapeGet(int code, int mask);            // present: shape & mask
int CharFontClassGet(int code);                  // present: the font class
int CharClassTest(int code, uint32_t mask);      // active: class flags (CharClassBits) & mask
uint32_t CharClassGet(int code, uint32_t mask);  // active: class flags & mask
// Present and foreign, or a letter below 128 on code page 1251 or 1253.
int CharIsForeignLatin(int code);
// 1 when a character of the zero-terminated text is foreign (as above).
int CharTextHasForeign(const char* text);
// 1 when the text is not empty and holds only digits and the number marks
// , . : / - ; sets *digit (may be null) when it holds a digit.
int CharTextIsNumeric(const char* text, bool* digit);
int CharEquivGet(int code);             // present: the equivalence class
int CharWidthGet(int code);             // present: the width in units
int CharExtraTest(int code, int mask);  // active: extra word & mask
int CharPartnerGet(int code);           // active: the partner code
int CharGroupGet(int code);             // present: the group row id
int CharGroupIndexGet(int code);        // present: the position in its group row
// The next component of an active code whose flags share a bit with mask
// (mask 8: the next present code of the special list): 1 with the name
// (up to 4 characters, zero-terminated) and its width units, or 0. The
// caller's counter starts at 0 and is advanced by each call.
int CharPartsNext(int code, int mask, char* name, int* width, int* counter);
// 1 and the first letter of the first usable mark component, when present.
int CharMarkPartGet(int code, char* letter);
// Ligature id of a one-character name, or of the ligature (256..276) of
// that 'f' name; 0 otherwise.
int CharLigatureIdGet(const char* name);
// The base set's group row (16 bytes: id, 15 members) with this id; the
// first only when the id is present as a code.
const uint8_t* CharGroupRow(int id);
// The base set's group row with this id whether or not it is present;
// null when there is none.
const uint8_t* CharGroupRowFind(int id);
// 1 when the active set writes the letter of the code (the code itself, or
// the letter it is an accented form of) with a mark above it: a present,
// not foreign member of its group row lists a mark part that sits neither
// below nor through the letter.
int CharHasMarkAboveForm(int code);
// 1 when a present code other than 'i' of the active set sits in a group
// row (CharsetGroupAnyGet), or one without the foreign bit does
// (CharsetGroupFlagGet); 0 while no set is active.
int CharsetGroupAnyGet();
int CharsetGroupFlagGet();
// The active set's tables (277 entries; null while no set is active).
const uint8_t* CharPresenceTable();  // the presence table in use
const uint8_t* CharActiveTable();    // present or reachable codes
const uint16_t* CharSpecialList();   // zero-terminated
const uint8_t* CharPositionFlags();  // 16 entries
const uint8_t* CharFillList();       // section 'f', zero-terminated or null
// The shape file's group rows (count rows of 16 bytes) and its ligature
// table (4-byte entries {first letter, second letter, code, 0}, ended by a
// zero entry); null before a shape file's section 's'.
int CharGroupRowCount();             // 0 before section 's'
const uint8_t* CharGroupRows();      // the first row; the rows follow it
const uint8_t* CharLigatureTable();  // the first entry

// ---- Section 'q' ----------------------------------------------------------------

inline constexpr int kQFields = 23;
inline constexpr int kLangSpecialChars = 6;
// Field i of the last section 'q' read (0 before any).
int32_t QFieldGet(int index);
// The language's special characters: 0 decimal separator, 1 label
// separator, 2..5 the opening and closing single and double quotes.
int LangSpecialChar(int index);

// ---- Section 'c' ----------------------------------------------------------------

// The language's character pairs (section-'c' entries of one character
// each, in file order): up to capacity copied as {first, second}; answers
// how many there are.
int LangCharPairs(uint8_t (*pairs)[2], int capacity);

// ---- Lexicons and the adaptive dictionary (page hooks) -------------------------

// The lexicon check's workspace: made at engine start, freed at engine
// stop. The check keeps no shared workspace, so both do nothing.
void LexWorkspaceCreate();
void LexWorkspaceFree();
// Makes the region's lexicons current: true when it has any.
bool LexSelectForRegion(int region);
// The first non-zero word-end set of the string over the loaded lexicons
// in id order (negative for a user-word set), 0 when none holds it.
int32_t LexLookupString(int ignored, const char* string);
// The word pipeline's lexicon step: verifies the word against the current
// region's lexicons, writes its lexicon result, result flags and hash, and
// moves the found word's readings to the front of their chunks.
void LexCheckWord(WordChunk** word, int mode);
// Verifies a copy of the word, which stays untouched: the copy's pipeline
// flags (0 while no language lexicon leads, outputs untouched), its lexicon
// result, result flags and hash through the outputs (each may be null);
// `excess` receives the summed confidence the found reading gives up
// against the chunks' best readings (0 when nothing was found).
int LexVerifyWordCopy(const WordChunk* word, int mode, uint32_t* result, uint16_t* resultFlags,
                      uint32_t* hash, uint32_t* excess = nullptr);

// Engine start: empties the dictionary contexts, sets the glyph grid's
// cells from the current context's resolution (300 dpi without one) and
// its scale limit. 0.
int MpdCreatePools();
// Empties the four dictionary contexts and clears the current one.
void MpdReset();
// A page's labels become the document's: prunes the current context's page
// labels, caps the entry count (oldest first) and promotes the rest. Nothing
// when the dictionary is empty.
void MpdPageCommit();
// Drops every label and entry the page added; the document's stay.
void MpdPageDiscard();

// One context of the adaptive glyph dictionary, keyed by image mode and
// resolution, with the number of labels it holds.
struct MpdEntry;
inline constexpr int kMpdBuckets = 100;  // entry chains by width / 4
struct MpdContext {
  int32_t imageMode, xResolution, yResolution;
  bool selected;
  int32_t liveLabels;
  uint32_t labelTotal;
  uint16_t maxHeight, minHeight, maxWidth, minWidth;
  MpdEntry* buckets[kMpdBuckets];
};
inline constexpr int kMpdContexts = 4;
// The kMpdContexts contexts, owned by the dictionary.
MpdContext* MpdContextTable();
// The context of the page being recognised (null before one is selected);
// MpdCurrentSet takes one of MpdContextTable's entries or null.
MpdContext* MpdCurrentGet();
void MpdCurrentSet(MpdContext* context);

// The glyph grid's cell size from the current context's resolution (300
// dpi while there is none).
void GridMatchCellsInit();
// Resets the grid match's scale limit to its starting factor.
void GridMatchInit();
// Per recognition run: clears the exact-repeat statistics.
void GridMatchPageReset();
// Adds the labels of the chunk's nearest dictionary entries as readings
// (kSourceDictionary, linked to their entry); floor is the lowest confidence a
// reading gets. The highest confidence added, 0 when nothing matched.
int GridMatchTry(Schunk* chunk, WordChunk* word, int floor, int mode);
// True when the reading's dictionary entry has a label of its text and
// attributes.
bool GridMatchLabelKnown(const Guess* g);
// The reading's glyph template: the first label of its dictionary entry
// with its text and attributes (its match count and the word tag that
// links it), null when there is none or the reading has no entry.
struct MpdAlter;
const MpdAlter* TemplateLookup(const Guess* g);
// A template's match count (the confirmations of its label) and the word tag
// that links it.
int TemplateMatchCount(const MpdAlter* glyph);
int32_t TemplateLink(const MpdAlter* glyph);
// The reading's grid score against the template (its stored grid distance),
// at least floor.
int TemplateGridScore(const Guess* g, const MpdAlter* glyph, int floor);
// Looks the chunk up and confirms or learns the guess's reading; mode 1
// and 2 are confirmations by the lexicon and the host, tag the word's.
void MpdMatchGlyph(Schunk* chunk, Guess* guess, int mode, int32_t wordTag);
// Matches the chunk and the following chunks of one cut glyph as a single
// glyph when their readings are short (two characters in all).
void MpdMatchChunkRun(Schunk* chunk, int mode, int32_t wordTag);
// Labels the current context has learnt (0 without a context).
uint32_t MpdLearnedGlyphs();

}  // namespace tvk
