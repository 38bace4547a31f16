// The layout-description reader: lines, their keys and values, the header
// and the body's sections. Counts and indexes read from the file are
// checked against the arrays they fill; a value out of range is a format
// error like a missing line.
#include "doc/layout_description.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "doc/doc_model.h"
#include "doc/fa_pools.h"
#include "doc/fuzzy_average.h"
#include "doc/para_descriptors.h"
#include "doc/plyx_input.h"
#include "doc/tab_relations.h"

namespace tvk {

namespace {

constexpr char kVersion[] = "FA.11.0";
constexpr int kMaxBetween = 8;  // entries of a tab stop's between-column arrays

struct LineReader {
  char line[kFaLineMax + 1];
  bool ended;
};
LineReader g_reader{};

void Fail(int code = kFaFormatError) { RaiseError(kSevFatal, code); }

bool Is(const FaLine& l, const char* key) { return std::strcmp(l.key, key) == 0; }

int16_t I16(int64_t v) { return static_cast<int16_t>(v); }
uint16_t U16(int64_t v) { return static_cast<uint16_t>(v); }

// The next parsed line, false at the end of the input.
bool Next(FaLine* l) {
  const char* text = FaNextLine();
  if (!text) return false;
  FaParseLine(text, l);
  return true;
}

// The line carries exactly n values; a format error otherwise.
bool Expect(const FaLine& l, int n) {
  if (l.count == n) return true;
  Fail();
  return false;
}

// Reads past the lines of a section up to its end key.
void SkipTo(const char* end) {
  FaLine l;
  while (Next(&l))
    if (Is(l, end)) return;
  Fail();
}

// Lines: the integers of a line after '='.
void ParseValues(const char* p, FaLine* r) {
  while (r->count < kFaValuesMax) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    if (*p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    const bool spaced = *p == '\0' || *p == ' ' || *p == '\t';
    if (p == digits || !spaced || p - start > kFaTokenMax) return;
    int64_t v = 0;
    for (const char* d = digits; d < p; ++d) v = v * 10 + (*d - '0');
    r->values[r->count++] = *start == '-' ? -v : v;
  }
}

// Header: parsed lines up to "END"; false when the input ends first.
bool ReadHeader() {
  FaLine l;
  while (Next(&l))
    if (Is(l, "END")) return true;
  Fail();
  return false;
}

// ---- Fonts --------------------------------------------------------------

// Selects font entry n for the section; null (a format error) when n is
// outside 0..1000 or names an entry already in use.
DocFont* FontSelect(int64_t n) {
  if (n < 0 || n > kMaxFontIndex || (n != 0 && DocFontTable()[n].pitch != kFreePitch)) return nullptr;
  DocFont* f = &DocFontTable()[n];
  f->flags = 1;
  return f;
}

void FontName(DocFont* f, const char* text) {
  if (std::strcmp(text, "<UN-NAMED>") == 0) text = "";
  const size_t n = std::min(std::strlen(text), sizeof f->name - 1);
  std::memcpy(f->name, text, n);
  f->name[n] = '\0';
}

// One field of the selected entry; false for a key the section does not know.
bool FontField(DocFont* f, const FaLine& l) {
  const int64_t v = l.values[0];
  if (Is(l, "name")) FontName(f, l.text);
  else if (Is(l, "style")) f->style = U16(v);
  else if (Is(l, "colw")) f->pitch = static_cast<int32_t>(v);
  else if (Is(l, "lineht")) f->lineHeight = U16(v);
  else if (Is(l, "htbigwod")) f->metric[1] = static_cast<int32_t>(v);
  else if (Is(l, "htsmwd")) f->metric[2] = static_cast<int32_t>(v);
  else if (Is(l, "pitch")) f->spacing = U16(v);
  else if (Is(l, "ptsize")) f->pointSize = U16(v);
  else return false;
  return true;
}

void ReadFont() {
  DocFont* font = nullptr;
  FaLine l;
  while (Next(&l)) {
    if (Is(l, "endfont")) return;
    if (!Expect(l, 1)) continue;
    if (Is(l, "id")) {
      font = FontSelect(l.values[0]);
      if (!font) return Fail();
      continue;
    }
    if (!font) return Fail();
    if (!FontField(font, l)) Fail();
  }
  Fail();
}

// ---- Permanent descriptors ----------------------------------------------

// A field of the block's descriptor; false for an unknown key. The type
// may only name a type of the list the descriptor is in.
bool FzField(FzDesc* d, const FaLine& l, int listType) {
  const int64_t v = l.values[0];
  if (Is(l, "fztype")) {
    const bool sameList = v >= 0 && v < kFzTypes && FzSharesList(static_cast<int>(v), listType);
    if (!sameList) Fail();
    else d->fztype = U16(v);
  } else if (Is(l, "count")) {
    d->count = static_cast<uint32_t>(v);
  } else if (Is(l, "font")) {
    d->font = U16(v);
  } else if (Is(l, "mn")) {
    d->mn = I16(v);
  } else if (Is(l, "mx")) {
    d->mx = I16(v);
  } else if (Is(l, "u")) {
    d->u = I16(v);
  } else if (Is(l, "xavg")) {
    d->xavg = static_cast<uint32_t>(v);
  } else {
    return false;
  }
  return true;
}

// One "permfz" block: its id must be the list's next; every other key
// needs the block's descriptor.
void ReadPermFz(int type) {
  FzDesc* d = nullptr;
  FaLine l;
  while (Next(&l)) {
    if (Is(l, "endpermfz")) return;
    if (!Expect(l, 1)) continue;
    if (Is(l, "id")) {
      d = l.values[0] == FzListLength(type) + 1 ? FzAppendPermanent(type) : nullptr;
      if (!d) Fail();
      continue;
    }
    if (!d) return Fail();
    if (!FzField(d, l, type)) Fail();
  }
  Fail();
}

void ReadPermFzType(int64_t type) {
  if (type < 0 || type >= kFzTypes) {
    Fail();
    return SkipTo("endpermfztype");
  }
  FaLine l;
  while (Next(&l)) {
    if (Is(l, "endpermfztype")) return;
    if (!Is(l, "permfz") || l.count != 0) return Fail();
    ReadPermFz(static_cast<int>(type));
  }
  Fail();
}

// ---- Paragraph descriptors ----------------------------------------------

// Slot s takes FzGet(s, index s) for s = 0..5, each found descriptor one
// more permanent user; the descriptor it held before loses that user.
void PpdSlots(Ppd* ppd, const FaLine& l) {
  for (int s = 0; s < kPpdSlots; ++s) {
    FzDesc* d = FzGet(s, static_cast<int>(std::clamp<int64_t>(l.values[s], -1, INT32_MAX)));
    if (ppd->slot[s]) FzRelease(ppd->slot[s], true);
    ppd->slot[s] = d;
    if (d) ++d->permanentUsers;
  }
}

bool PpdField(Ppd* ppd, const FaLine& l) {
  const int64_t v = l.values[0];
  if (Is(l, "inst")) ppd->inst = U16(v);
  else if (Is(l, "primfont")) ppd->primfont = U16(v);
  else if (Is(l, "mnspbelow")) ppd->mnspbelow = I16(v);
  else if (Is(l, "type")) ppd->type = U16(v);
  else if (Is(l, "jrule")) ppd->jrule = U16(v);
  else if (Is(l, "compid")) {
    ppd->compid = I16(v);
    DescriptorIdRaise(ppd->compid);
  } else {
    return false;
  }
  return true;
}

// A record the file left without a positive id takes the next one, so that
// the permanent list holds permanent records only.
template <class Record>
void GivePermanentId(Record* r) {
  if (r->compid < 1) r->compid = static_cast<int16_t>(DescriptorIdNext());
}

void ReadPpd() {
  auto* ppd = static_cast<Ppd*>(PpdAlloc());
  if (!ppd) {
    Fail();
    return SkipTo("endppd");
  }
  PpdInit(ppd, kPpdLeftAligned);
  PpdAppendPermanent(ppd);
  FaLine l;
  while (Next(&l)) {
    if (Is(l, "endppd")) {
      GivePermanentId(ppd);
      return;
    }
    if (Is(l, "ppdfz")) {
      if (Expect(l, kPpdSlots)) PpdSlots(ppd, l);
    } else if (Expect(l, 1) && !PpdField(ppd, l)) {
      Fail();
    }
  }
  GivePermanentId(ppd);
  Fail();
}

// ---- Tab layouts ----------------------------------------------------------

// The lines of one tab-stop block, in their fixed order; false on the
// first deviation, which abandons the tab layout.
class TabStopBlock {
 public:
  explicit TabStopBlock(Tpd* tpd) : tpd_(tpd) {}

  bool Read() {
    FaLine l;
    if (tpd_->count >= kTpdStops || !Line(&l, "ts", 1) || !Attach(l.values[0])) return false;
    if (!Line(&l, "tstype", 1)) return false;
    col_->tstype = U16(l.values[0]);
    if (!Next(&l)) return false;
    if (Is(l, "leader")) {
      if (l.count != 2) return false;
      col_->leader[0] = static_cast<uint8_t>(l.values[0]);
      col_->leader[1] = static_cast<uint8_t>(l.values[1]);
      if (!Next(&l)) return false;
    }
    return Measures(&l) && Between(col_->maxbetweenncur, "maxbetweenncur") &&
           Between(col_->maxbetweencur, "maxbetweencur") && Counted();
  }

 private:
  // The next line has the key and n values.
  static bool Line(FaLine* l, const char* key, int n) { return Next(l) && Is(*l, key) && l->count == n; }
  static bool Is1(const FaLine& l, const char* key) { return Is(l, key) && l.count == 1; }

  bool Attach(int64_t index) {
    col_ = static_cast<TpdCol*>(TpdColAlloc());
    if (!col_) return false;
    TpdColInit(col_);
    tpd_->stops[tpd_->count] = col_;
    col_->ts = FzGet(7, static_cast<int>(std::clamp<int64_t>(index, -1, INT32_MAX)));
    if (col_->ts) ++col_->ts->permanentUsers;
    return true;
  }

  // The six measures and maxnextcol; *l holds the first of them.
  bool Measures(FaLine* l) {
    uint16_t* const fields[] = {&col_->tsmxtancur, &col_->tsmxtacur,   &col_->dtsmxccncur,
                                &col_->dtsmxcccur, &col_->dtsmxrtncur, &col_->dtsmxrtcur};
    const char* const keys[] = {"tsmxtancur", "tsmxtacur",   "dtsmxccncur",
                                "dtsmxcccur", "dtsmxrtncur", "dtsmxrtcur"};
    for (int i = 0; i < 6; ++i) {
      if ((i > 0 && !Next(l)) || !Is1(*l, keys[i])) return false;
      *fields[i] = U16(l->values[0]);
    }
    if (!Line(l, "maxnextcol", 1) || l->values[0] < 0 || l->values[0] >= kMaxBetween) return false;
    col_->maxnextcol = U16(l->values[0]);
    return true;
  }

  bool Between(int16_t* to, const char* key) {
    FaLine l;
    if (!Line(&l, key, col_->maxnextcol + 1)) return false;
    for (int i = 0; i < l.count; ++i) to[i] = I16(l.values[i]);
    return true;
  }

  bool Counted() {
    ++tpd_->count;
    return true;
  }

  Tpd* tpd_;
  TpdCol* col_ = nullptr;
};

bool TpdField(Tpd* tpd, const FaLine& l) {
  const int64_t v = l.values[0];
  if (Is(l, "inst")) {
    tpd->inst = U16(v);
  } else if (Is(l, "primfont")) {
    tpd->primfont = I16(v);
  } else if (Is(l, "compid")) {
    tpd->compid = I16(v);
    DescriptorIdRaise(tpd->compid);
  } else if (Is(l, "ivspfz")) {
    if (tpd->ivspfz) FzRelease(tpd->ivspfz, true);
    tpd->ivspfz = FzGet(0, static_cast<int>(std::clamp<int64_t>(v, -1, INT32_MAX)));
    if (tpd->ivspfz) ++tpd->ivspfz->permanentUsers;
  } else {
    return false;
  }
  return true;
}

// The stops' left or right column edges, one value a stop read so far.
void TpdEdges(Tpd* tpd, const FaLine& l, bool left) {
  if (!Expect(l, tpd->count)) return;
  for (int i = 0; i < tpd->count; ++i)
    (left ? tpd->stops[i]->lfcol : tpd->stops[i]->rtcol) = I16(l.values[i]);
}

void ReadTpd() {
  auto* tpd = static_cast<Tpd*>(TpdAlloc());
  if (!tpd) {
    Fail();
    return SkipTo("endtpd");
  }
  TpdInit(tpd);
  TpdAppendPermanent(tpd);
  FaLine l;
  while (Next(&l)) {
    if (Is(l, "endtpd")) {
      GivePermanentId(tpd);
      return;
    }
    if (Is(l, "tabstop") && l.count == 0) {
      if (!TabStopBlock(tpd).Read()) break;
    } else if (Is(l, "lfcol") || Is(l, "rtcol")) {
      TpdEdges(tpd, l, Is(l, "lfcol"));
    } else if (Expect(l, 1) && !TpdField(tpd, l)) {
      Fail();
    }
  }
  GivePermanentId(tpd);
  Fail();
}

// ---- Relations ------------------------------------------------------------

// A count line of a relation: 0..limit, else a format error.
bool RelationCount(const FaLine& l, int limit, uint16_t* to) {
  if (l.count != 1 || l.values[0] < 0 || l.values[0] > limit) return false;
  *to = U16(l.values[0]);
  return true;
}

bool RelationEdges(const FaLine& l, Relation* rel, bool left) {
  if (l.count != rel->ncols) return false;
  for (int i = 0; i < l.count; ++i) (left ? rel->lfedge : rel->rtedge)[i] = I16(l.values[i]);
  return true;
}

bool RelationLayouts(const FaLine& l, Relation* rel) {
  if (l.count != rel->ntpds) return false;
  for (int i = 0; i < l.count; ++i) rel->reltpd[i] = TpdFindByCompid(static_cast<int>(l.values[i]));
  return true;
}

// One line of a relation section; false on a wrong count, which ends it.
bool RelationLine(const FaLine& l, Relation* rel) {
  if (Is(l, "ntpds")) return RelationCount(l, kRelationTpds, &rel->ntpds);
  if (Is(l, "ncols")) return RelationCount(l, kRelationColumns, &rel->ncols);
  if (Is(l, "reltpd")) return RelationLayouts(l, rel);
  if (Is(l, "lfedge") || Is(l, "rtedge")) return RelationEdges(l, rel, Is(l, "lfedge"));
  return true;  // other keys are ignored
}

void ReadRelation() {
  Relation* rel = RelationAlloc();
  if (!rel) {
    Fail();
    return SkipTo("endrelation");
  }
  RelationDocumentPush(rel);
  FaLine l;
  while (Next(&l)) {
    if (Is(l, "endrelation")) return;
    if (!RelationLine(l, rel)) return Fail();
  }
  Fail();
}

// ---- Body -----------------------------------------------------------------

// A page-level descriptor pointer named by the key, or null.
FzDesc** PageDescriptor(const FaLine& l) {
  FaStatics& s = FaPageStatics();
  if (Is(l, "cfz_bpvsp")) return &s.cfzBpvsp;
  if (Is(l, "bi_lmarg")) return &s.biLmarg;
  if (Is(l, "bi_rmarg")) return &s.biRmarg;
  if (Is(l, "mrnpnbi_lmarg")) return &s.mrnpnbiLmarg;
  if (Is(l, "mrnpnbi_rmarg")) return &s.mrnpnbiRmarg;
  return nullptr;
}

// A page-level value named by the key; false for another key.
bool PageValue(const FaLine& l) {
  FaStatics& s = FaPageStatics();
  struct Field {
    const char* key;
    int16_t* to;
  };
  const Field fields[] = {{"cfont", &s.cfont},         {"pv_primfont", &s.pvPrimFont},
                          {"pgwd", &s.pgwd},           {"pght", &s.pght},
                          {"pgTopMarg", &s.pgTopMarg}, {"pgBotMarg", &s.pgBotMarg},
                          {"pgLMarg", &s.pgLMarg},     {"pgRMarg", &s.pgRMarg}};
  for (const Field& f : fields) {
    if (!Is(l, f.key)) continue;
    if (Expect(l, 1)) *f.to = I16(l.values[0]);
    return true;
  }
  if (!Is(l, "bi")) return false;
  if (Expect(l, 1)) s.bi = U16(l.values[0]);
  return true;
}

// One body line: a section, a page value or the end; false at "end".
bool BodyLine(const FaLine& l) {
  if (Is(l, "end")) return !Expect(l, 0);
  if (Is(l, "relation")) {
    ReadRelation();
  } else if (FzDesc** to = PageDescriptor(l)) {
    if (Expect(l, 2))
      *to = FzGet(static_cast<int>(std::clamp<int64_t>(l.values[0], -1, INT32_MAX)),
                  static_cast<int>(std::clamp<int64_t>(l.values[1], -1, INT32_MAX)));
  } else if (PageValue(l)) {
  } else if (Is(l, "permfztype")) {
    if (Expect(l, 1)) ReadPermFzType(l.values[0]);
  } else if (Is(l, "font") || Is(l, "ppd") || Is(l, "tpd")) {
    if (!Expect(l, 0)) return true;
    if (Is(l, "font")) ReadFont();
    else if (Is(l, "ppd")) ReadPpd();
    else ReadTpd();
  } else {
    Fail();
  }
  return true;
}

}  // namespace

void FaLineReaderReset() { g_reader = LineReader{}; }

const char* FaReadRawLine() {
  if (g_reader.ended) return nullptr;
  int n = 0;
  bool lf = false;
  for (;;) {
    const int c = PlyxInputGetc();
    if (c < 0) {
      g_reader.ended = true;
      return nullptr;
    }
    lf = c == '\n';
    if (lf || n == kFaLineMax) break;  // past 300 bytes the next byte is dropped
    g_reader.line[n++] = static_cast<char>(c);
  }
  if (lf && n > 0 && g_reader.line[n - 1] == '\r') --n;
  g_reader.line[n] = '\0';
  return g_reader.line;
}

const char* FaNextLine() {
  while (const char* line = FaReadRawLine()) {
    if (line[0] == '#') continue;
    if (line[std::strspn(line, " ")] != '\0') return line;
  }
  return nullptr;
}

void FaParseLine(const char* line, FaLine* r) {
  *r = FaLine{};
  while (*line == ' ' || *line == '\t') ++line;
  const char* eq = std::strchr(line, '=');
  const size_t keyLength = eq ? static_cast<size_t>(eq - line) : std::strlen(line);
  std::memcpy(r->key, line, std::min<size_t>(keyLength, kFaKeyMax));
  if (keyLength > kFaKeyMax) return;
  if (Is(*r, "VERSION")) {
    if (!eq || std::strcmp(eq + 1, kVersion) != 0) Fail(kFaVersionError);
    return;
  }
  if (!eq) return;
  if (Is(*r, "name")) {
    std::strcpy(r->text, eq + 1);
    r->count = 1;
    return;
  }
  ParseValues(eq + 1, r);
}

void FaReadLayout() {
  FaLineReaderReset();
  if (!ReadHeader()) return;
  FaLine l;
  while (Next(&l))
    if (!BodyLine(l)) return;
}

}  // namespace tvk
