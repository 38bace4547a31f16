// The PLYX scan. Records are found by their '[' alone (strings are not
// skipped); a letter the reader does not use is passed over, and the search
// for the next '[' starts at that letter. The reader state follows the
// records: current zone, character and font, pending spaces, confidence,
// underline, bold, italic and point size.
#include "module/plyx_scan.h"

#include <algorithm>

namespace tvk {

namespace {

// One forward pass turns the text into zones and characters. PlyxScan builds a Scanner, whose Run
// calls Step until it returns false; Step stops on a record's letter and passes control to that
// record's handler. Handlers for styles, fonts, spaces and confidence only change state, which
// Character copies into each character it stores. Order in the text matters: a line needs its zone
// and the page record read before it, and a font change finds only fonts already read.
constexpr uint8_t kStyleUnderline = 0x80;
constexpr uint8_t kStyleBold = 0x08;
constexpr uint8_t kStyleItalic = 0x02;
constexpr uint8_t kUnreadable = 2;

class Scanner {
 public:
  Scanner(const uint8_t* text, size_t length, SortedRecordList& zones, PlyxDocument& doc)
      : cursor_{text, text + length}, zones_(zones), doc_(doc) {}

  void Run() {
    while (Step()) {
    }
  }

 private:
  // Reads the next record; false when scanning ends.
  bool Step() {
    const uint8_t* open = std::find(cursor_.pos, cursor_.end, '[');
    if (open == cursor_.end || open + 1 == cursor_.end) return false;
    cursor_.pos = open + 1;
    switch (*cursor_.pos) {
      case 'Z':
      case 'g': return false;
      case 'H':
        ++cursor_.pos;
        SoftHyphen();
        return true;
      case 'U':
        ++cursor_.pos;
        underline_ = !underline_;
        return true;
      case 'p': return Parse(doc_.page);
      case 't': return Zone();
      case 's': return Line();
      case 'y': return LineEnd();
      case 'h': return White();
      case 'q': return Confidence();
      case 'Y': return Character();
      case 'f': return Font();
      case 'c': return FontChange();
      case 'l': return Leader();
      default: return true;
    }
  }

  // Steps over the letter and the separator and parses the record's fields.
  bool Parse(PlyxRecord& record) {
    // Letter and separator take two bytes. A false here travels through the handler and Step to
    // Run, so it ends the whole scan and not just this record.
    if (cursor_.end - cursor_.pos < 2) return false;
    cursor_.pos += 2;
    return PlyxParseRecord(record, cursor_);
  }

  bool Zone() {
    auto zone = std::make_unique<ZoneRecord>();
    if (!Parse(zone->fields)) return false;
    // Numbered before it is stored, because the id index compares readIndex to settle equal order
    // values.
    zone->readIndex = readIndex_++;
    // A cell leaves zone_ on the table, so the cells after it join the same table and characters
    // go to the table, not to the cell.
    if (zone_ && zone_->Kind() == 'T' && zone->Kind() == 'c') {
      zones_.AddCell(zone_, std::move(zone));
    } else {
      zone_ = zones_.Insert(std::move(zone));
    }
    return true;
  }

  bool Line() {
    PlyxRecord line('s', kLineFields);
    if (!Parse(line)) return false;
    // A cell's id yields its table here. An unknown id changes nothing: the characters that follow
    // stay in the current zone.
    ZoneRecord* zone = PlyxZoneFind(zones_, line.Int(0));
    if (!zone) return true;
    zone_ = zone;
    // Multiplied in 64 bits before dividing: a field of 508 with page field 7 at 300 gives 508 *
    // 300 / 254 = 600.
    zone->lineBases.push_back(int64_t{line.Int(4)} * doc_.page.Int(7) / 254);
    auto start = std::make_unique<CharRecord>();
    start->lineStart = true;
    // Until a character is read, the line start itself takes a leader, soft hyphen or line end.
    char_ = start.get();
    zone->chars.push_back(std::move(start));
    return true;
  }

  bool LineEnd() {
    PlyxRecord end('y', kLineEndFields);
    if (!Parse(end)) return false;
    if (char_) char_->lineEnd = true;
    // From here to the next line or character, leaders and soft hyphens have nothing to attach to
    // and are dropped.
    char_ = nullptr;
    return true;
  }

  bool White() {
    PlyxRecord white('h', kWhiteFields);
    if (!Parse(white)) return false;
    pendingSpaces_ = white.Int(3) > 0 ? white.Int(3) : 1;
    return true;
  }

  bool Confidence() {
    PlyxRecord q('q', kConfidenceFields);
    if (!Parse(q)) return false;
    // Turns the scale round: 999 becomes 0, 950 becomes 4 and 0 becomes 99; the clamp holds values
    // beyond 999 or below 0.
    confidence_ = static_cast<uint8_t>(std::clamp<int64_t>((999 - int64_t{q.Int(0)}) / 10, 0, 99));
    return true;
  }

  void SoftHyphen() {
    if (!char_) return;
    char_->softHyphen = true;
    ++doc_.recordCount;
  }

  bool Character() {
    auto c = std::make_unique<CharRecord>();
    if (!Parse(c->box) || cursor_.AtEnd()) return false;
    // Taken raw, so a '[' that is the character itself is not mistaken for the start of a record.
    c->character = *cursor_.pos++;
    // An unreadable or masked character is written as 'Y' then 'E'.
    if (c->character == '[' && !cursor_.AtEnd() && *cursor_.pos == 'E') {
      c->character = kUnreadable;
      ++cursor_.pos;
    }
    // Pending spaces are left standing for the next character that has a zone.
    if (!zone_) return true;
    if (pendingSpaces_ > 0) {
      c->spacesBefore = pendingSpaces_;
      pendingSpaces_ = 0;
    }
    c->style = static_cast<uint8_t>((underline_ ? kStyleUnderline : 0) | (bold_ ? kStyleBold : 0) |
                                    (italic_ ? kStyleItalic : 0));
    c->pointSize = pointSize_;
    c->confidence = confidence_;
    c->font = font_;
    char_ = c.get();
    zone_->chars.push_back(std::move(c));
    ++doc_.recordCount;
    return true;
  }

  bool Font() {
    auto font = std::make_unique<PlyxRecord>('f', kFontFields);
    if (!Parse(*font)) return false;
    font_ = doc_.fonts.Append(std::move(font));
    return true;
  }

  bool FontChange() {
    PlyxRecord change('c', kFontChangeFields);
    if (!Parse(change)) return false;
    // An index not found clears both fonts but keeps the bold, italic and point size in force.
    font_ = changedFont_ = PlyxFontFind(doc_.fonts, change.Int(0));
    if (font_) {
      // 'T' is bold italic.
      const int32_t style = font_->Int(2);
      bold_ = style == 'B' || style == 'T';
      italic_ = style == 'I' || style == 'T';
      pointSize_ = static_cast<uint8_t>(font_->Int(9));
    }
    return true;
  }

  bool Leader() {
    auto leader = std::make_unique<PlyxRecord>('l', kLeaderFields);
    if (!Parse(*leader)) return false;
    if (!char_) return true;
    const int64_t spaces = LeaderSpaceCount(*leader, changedFont_);
    // Under underlining, a leader of underscores becomes spaces before the next character and adds
    // nothing to the record count.
    if (underline_ && leader->fields[0].text.starts_with('_')) {
      pendingSpaces_ = spaces;
      return true;
    }
    char_->leader = std::move(leader);
    // A leader of 12 spaces reserves 48 records. A second leader on the same character replaces
    // the first, yet both stay counted, so recordCount remains an upper limit.
    char_->leaderBudget = 4 * spaces;
    doc_.recordCount += char_->leaderBudget;
    return true;
  }

  PlyxCursor cursor_;
  SortedRecordList& zones_;
  PlyxDocument& doc_;
  ZoneRecord* zone_ = nullptr;
  CharRecord* char_ = nullptr;
  const PlyxRecord* font_ = nullptr;
  const PlyxRecord* changedFont_ = nullptr;  // the font the last 'c' record found
  int64_t pendingSpaces_ = 0;
  uint8_t confidence_ = 0;
  bool underline_ = false;
  bool bold_ = false;
  bool italic_ = false;
  uint8_t pointSize_ = 10;
  int64_t readIndex_ = 0;
};

}  // namespace

void PlyxScan(const uint8_t* text, size_t length, SortedRecordList& zones, PlyxDocument& doc) {
  if (!text || length == 0) return;
  Scanner(text, length, zones, doc).Run();
}

int64_t LeaderSpaceCount(const PlyxRecord& leader, const PlyxRecord* font) {
  if (leader.Int(3) > 0) return leader.Int(3);
  const int64_t width = leader.Int(2);
  if (!font || width < 0) return 1;
  const int64_t pitch = font->Int(4);
  if (pitch == 0) return 1;
  // Width 30 at pitch 600 gives 5; width 3 would give 0 and is raised to 1, as is a negative
  // quotient.
  return std::max<int64_t>(1, width * 100 / pitch);
}

}  // namespace tvk
