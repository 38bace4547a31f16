// Property tables: the engine's configurable values and per-object
// attributes are fields of plain records, described by static tables of
// PropTableRow (id, type, default, guard mask, field offset, destructor).
// Callers pass PropRecord requests to the generic get and set, which check
// the id, the type and the guard mask against the StateWord. Four tables use
// the mechanism: the init parameters and the recognition settings (here),
// the state variables (core/state_vars.h) and the region properties, whose
// rows and record layout are here for the region registry.
//
// Integer fields are 32-bit; string and pointer fields are pointer-sized.
#pragma once

#include <cstdint>

namespace tvk {

// One get or set request {id, integer value, length, pointer}; id 0 is
// skipped. Length: the caller's buffer size on a string get, the number of
// string bytes on a set; the bytes copied after a get.
struct PropRecord {
  int32_t id;
  int32_t value;
  int32_t length;
  void* ptr;
};

enum PropType : int32_t {
  kPropInt = 2,
  kPropString = 3,  // owned NUL-terminated copy in "persistent variable", or null
  kPropPtr4 = 4,    // pointer fields with an optional destructor; the
  kPropPtr5 = 5,    // three types are groups their owners release apart
  kPropPtr6 = 6,
};

inline constexpr int32_t kPropTableEnd = -2;

using PropDestructor = void (*)(void* stored);

// A table is an array of rows ended by a row with id -2. Tables live in
// writable data: PropTableSetDestructor changes a row for every record.
struct PropTableRow {
  int32_t id;
  int32_t type;
  int32_t defaultValue;
  uint32_t guardMask;  // a set is refused while the StateWord shares a bit
  int32_t offset;      // of the field in the record
  PropDestructor destructor;
};

// The first row with the id; null when the end row comes first.
PropTableRow* PropTableFind(int32_t id, PropTableRow* table);
// Id 0: 0. -101 for an id not in the table or a row of no known type;
// -120 when the row's guard mask shares a bit with the StateWord; -130
// when a string copy cannot be made (the field is then null). Strings keep
// at most length characters; pointers replaced by another pointer go to
// the row's destructor. Nothing changes on a refusal.
int PropTableSet(const PropRecord& request, PropTableRow* table, void* base);
// Id 0: 0, -101 for an id not in the table, both with the request
// untouched. Integers into value, pointers into ptr; a string is copied into
// the buffer of length bytes, cut to length - 1 characters when longer,
// always NUL-terminated, and length becomes the bytes written (NUL
// included); 0 when nothing is copied.
int PropTableGet(PropRecord& request, PropTableRow* table, void* base);
// The raw field: an integer sign-extended, a string or pointer as its
// address; 0 for id 0 or an id not in the table.
intptr_t PropTableRaw(int32_t id, PropTableRow* table, const void* base);
// 0, or -101 for an id not in the table (id 0: 0).
int PropTableSetDestructor(int32_t id, PropTableRow* table, PropDestructor fn);
// Copies one field between records: integers and pointers by value (a
// pointer becomes shared), a string as a new persistent copy replacing the
// destination's, unless the source string is null. True for id 0 and null
// records; false for an id not in the table or a failed copy.
bool PropTableCopyField(int32_t id, PropTableRow* table, const void* source, void* destination);
// Integer fields get their defaults; string and pointer fields become null
// (nothing is freed or destroyed).
void PropTableDefaults(PropTableRow* table, void* base);
// Frees every string field and sets it to null.
void PropTableFreeStrings(PropTableRow* table, void* base);
// Hands every non-null field of the type to its row's destructor (when it
// has one) and sets it to null.
void PropTableReleaseType(PropTableRow* table, int32_t type, void* base);

// Init parameters (ids 1..6), all guarded by 0x2 (not while a page is open).
enum InitParamId : int {
  kInitBudget = 1,
  kInitReserve = 2,
  kInitSpanBlock = 3,
  kInitSpanFloor = 4,
  kInitShapeKind = 5,
  kInitCpuOption = 6,
};

// Applies the table defaults to the init-parameter record.
void InitParamsDefaults();
// Sets one init parameter from a request (PropTableSet).
int InitParamSet(const PropRecord& request);
// The value of an init parameter; -9876 for an id not in the table.
int32_t InitParamGet(int id);
PropTableRow* InitParamTable();

// Ids of the recognition settings that have a known reader (the table's
// other rows are read by the subsystems that own them).
enum SettingId : int {
  kSettingCharSize = 1,           // copied into DocParamRecord field 15; line segmentation's size
  kSettingLineHeight = 2,         // copied into DocParamRecord field 16; line segmentation's height
  kSettingWordTrace = 6,          // detail of the trace hooks
  kSettingSkewThresholdFine = 7,  // used instead of 8 at 230 dpi and above with setting 19
  kSettingSkewThreshold = 8,      // deskew above it
  kSettingSkewMeasure = 9,
  kSettingRecognition = 10,         // set and read by recognition
  kSettingDoubtLimit = 11,          // the word doubt test's limit; 0 turns the test off
  kSettingExchangeMode = 12,        // the host word exchange: 1 asks about whole words
  kSettingConfidenceHigh = 13,      // upper confidence bound of the PLYX writer's confidences
  kSettingImageMode = 16,           // ImageMode: 2 on declaration, 3 below 230 dpi at preprocessing
  kSettingForceOutSerial = 15,      // words of a serial up to it leave the word pipeline at once
  kSettingFullRecognition = 17,     // 0: cell recognition by the templates alone, the classifier's
                                    // smaller tables and no lexicon fixes
  kSettingProgressEvents = 18,      // progress events on (1) or off
  kSettingHeadersFirst = 19,        // formatting puts headers first and skew correction takes
                                    // threshold 7; the output dispatcher clears it
  kSettingSegmentationFlag = 22,    // carried in the PLYX page record; cleared before zoning
  kSettingLayoutMergeMargins = 21,  // 1: the layout pass merges and clears headers and footers
  kSettingSimpleLayout = 23,        // 1: the layout pass keeps to one scored run without merges
  kSettingMSwitch = 24,             // the PLYX page record's 'M' switch; 1: a kind-4 zone merges
                                    // only with zones of its own type
  kSettingOutputFormat = 25,        // default output format code
  kSettingLineEnds = 26,            // line ends of the text writers
  kSettingWordValues = 27,          // the PLYX writer's word values; the producer marks
                                    // numeric words
  kSettingConfidences = 28,         // the PLYX writer's character confidences; 1 on the
                                    // module's path
  kSettingWordBoxes = 29,           // word boxes in the PLYX writer's output
  kSettingCharBoxes = 30,           // character boxes in the writers' output, and no minimum
                                    // fragment size in line segmentation; 1 on the module's path
  kSettingPixelUnits = 31,          // word boxes of the PLYX producer and zone lines in pixels;
                                    // 1 on the module's path
  kSettingConfidenceLow = 14,       // lower confidence bound of the writers and the producer
  kSettingRewriteLines = 35,        // lines already written are written again
  kSettingKeepEmptyZones = 36,      // 1: zones without characters stay on the page; the plain-text
                                    // writer then frames each zone with field markers
  kSettingPsPictures = 37,          // PostScript: picture areas as image data
  kSettingPsFitWords = 38,          // PostScript: words fitted to their width
  kSettingPsWordPictures = 39,      // PostScript: low-value words as pictures
  kSettingPdfUnsure = 40,           // 40..43: PDF handling of unsure words
  kSettingHtmlFolder = 51,          // 51..61: HTML folders, file names, title and caption
  kSettingHtmlFirstFolder = 52,
  kSettingHtmlFlowingName = 53,
  kSettingHtmlNextFlowing = 54,
  kSettingHtmlPositionedName = 55,
  kSettingHtmlNextPositioned = 56,
  kSettingHtmlTitle = 57,
  kSettingHtmlIndexName = 59,
  kSettingHtmlStyleSheet = 60,
  kSettingHtmlCaption = 61,
  kSettingLowConfidenceMark = 62,  // the plain-text writer's low-confidence marker
  kSettingUnreadableText = 63,     // replacement of unreadable characters in text and HTML
  kSettingQuoteFirst = 44,         // 44..47: the opening and closing single and double quotes
  kSettingLabelSeparator = 48,     // string: its first character separates number labels
  kSettingTitle = 50,              // the document title when the PLYX text gives none
  kSettingGridStrict = 64,         // non-zero: far grid matches score a quarter
  kSettingFrameGrouping = 66,      // the layout pass's frame grouping; 0 or less: the column score is wanted
  kSettingMarginZones = 68,        // 1: after zoning, text zones at a side edge of the page whose
                                   // edge band is covered by characters become header or footer zones
  kSettingMarginWidth = 69,        // the side strips of that test, in hundredths of an inch
  kSettingPageChecks = 70,         // 1: after zoning a plain single-column page has its zones merged
};

// Values of kSettingImageMode.
enum ImageMode : int32_t {
  kImageModeNormal = 2,  // set when a page image is declared
  // A page below 230 dpi, read as low-resolution print: the recognisers
  // take their broken-print variants (exact reference bands, the second
  // main network, 8-connected spans, a fifth pass per word).
  kImageModeLowResolution = 3,
};
// The image mode of a page of this resolution: low resolution when either
// axis is below 230 dpi.
int32_t ImageModeForResolution(int32_t xResolution, int32_t yResolution);

// Recognition settings (70 rows, integers and strings).
// ApiGuard(kGuardSettingsSet); unless refused, the requests in order (stopping at the
// first error); then SettingsPush, refused or not. Returns the refusal, the
// first error or 0; -100 for a null list with a positive count.
int SettingsSet(int count, const PropRecord* requests);
// Table defaults, then SettingsPush. Returns 0.
int SettingsDefaults();
// Sets one integer setting (guard masks apply; ids of string settings and
// refusals are ignored).
void SettingSet(int id, int32_t value);
// The value of an integer setting; -9876 for an unknown id or a string.
int32_t SettingGet(int id);
// The text of a string setting; null when unset, unknown or an integer.
const char* SettingGetPtr(int id);
// Frees the strings of the settings (engine stop).
void SettingsFree();
// Writes kSettingCharSize and kSettingLineHeight into 16-bit fields 15 and 16 of the
// DocParamRecord and clears the third word of the ResolutionRecord.
void SettingsPush();
PropTableRow* SettingsTable();

// Page-wide records read by recognition, formatting and page preparation;
// only the words named here are written by the settings.
struct DocParamRecord {
  int16_t field[16];  // 16-bit fields 1..16 at field[0..15]
};
struct ResolutionRecord {
  int16_t word[4];
};
DocParamRecord& DocParams();
ResolutionRecord& Resolution();

// Region properties. The record layout follows the table's field order;
// the outline is a point-list header.
struct RegionOutline {
  int32_t count;
  int16_t left, top, right, bottom;  // inclusive bounding box
  int16_t* points;                   // count (x, y) pairs
};

struct RegionRecord {
  RegionOutline outline;
  // Pointer properties.
  void* prop23;
  void* prop24;  // zone-image reader
  void* prop26;
  void* prop30;  // run lists at label-map level
  void* prop31;  // layout record
  void* prop32;  // table descriptor
  void* prop29;  // image statistics
  void* prop34;  // block set
  void* prop35;  // span source
  int32_t prop4;
  int32_t prop5;   // language set
  int32_t prop33;  // shape kind: 1 polygon, 2 rectangle list
  int32_t prop27;  // flags
  int32_t handle;  // the region's own handle (not a property)
  int32_t prop1;   // kind
  int32_t prop19;
  int32_t prop2;   // type
  int32_t prop21;  // parent handle
  int32_t prop28;  // child link
  int32_t prop3;   // order key of list 3521
  int32_t prop6;
  int32_t prop20;  // header and footer mark
  int32_t prop7;
  int32_t prop8;
  int32_t prop10;  // order key of list 3520
  int32_t prop9;   // inverted zone
  int32_t prop11;
  int32_t prop12;
  int32_t prop13;
  int32_t prop15;
  int32_t prop14;
  char* prop16;
  char* prop17;
  char* prop18;
};

// The 33 region property rows (and the end row), in table order.
PropTableRow* RegionPropTable();

}  // namespace tvk
