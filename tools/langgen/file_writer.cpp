// The file and section writers of the language-data generator.
#include "tools/langgen/file_writer.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace tvk::langgen {

namespace {

// Serialises attribute tables, lexicon sections and trained data into the two kinds of binary
// file. Each section function returns a body of its own, and the two file writers put a fixed
// header first, then append each body behind its letter tag in a set order while noting its size.
// Trained data is copied in where present; otherwise small built-in networks or an empty template
// section take its place. No section length is stored in the file, so every count and fixed width
// inside a body matters to whoever reads it.
constexpr uint8_t kSectionSVersion = 2;
constexpr int kNameBytes = 15;
constexpr int kQFields = 23;
constexpr int kQFieldBytes = 16;
constexpr uint16_t kNetVersionMainOnly = 101;
constexpr uint16_t kNetVersionTrained = 3;  // main, group, digit, class-map, per-character
constexpr size_t kTrainedNetHeader = 4;     // class-map flag and per-character count
constexpr uint32_t kTemplateVersion = 5;

// The bootstrap line-confidence network: 33 reading features and 28 word
// features (from offset 33) in, one output rising with feature 1, the
// reading's confidence (inputs 0..512): s = (x0 - 258) * 127 * 1560 / 6 / 2^15.
constexpr int kMainInputs = 61;
constexpr int kMainSelector = 33;
constexpr int kConfidenceInput = 0;  // reading feature 1 sits at position 0
constexpr int8_t kConfidenceWeight = 127;
constexpr int8_t kConfidenceBias = -64;
// With these values s is 0 at x0 = 258, about 256 at x0 = 512 and about -260 at x0 = 0.
constexpr uint16_t kConfidenceScale = 1560;

// A language set recomputes the flags for that language; the base set keeps the row's own.
uint32_t ClassFlags(const AttributeRow& r, const LanguageSet* set) {
  return set ? LanguageClassFlags(r, *set) : r.classFlags;
}

// The pointers refer to rows inside the table, which must outlive them. A null set selects every
// row.
std::vector<const AttributeRow*> SetRows(const AttributeTable& t, const LanguageSet* set) {
  std::vector<const AttributeRow*> rows;
  for (const auto& [code, r] : t.rows)
    if (!set || LanguageSetHas(r, *set)) rows.push_back(&r);
  return rows;
}

// The recorded size leaves out the 4-byte tag and goes only into out.sections, not into the file.
void WriteSection(ByteWriter& file, WrittenFile& out, char letter, const ByteWriter& body) {
  file.Word(static_cast<uint8_t>(letter));
  file.Append(body);
  out.sections.emplace_back(letter, body.size());
}

// The main network record: one layer of kMainInputs inputs and one output.
void MainNet(ByteWriter& w) {
  // The record takes 70 bytes: 5 of layout, the bias, 61 weights, a 2-byte scale and the class
  // code.
  w.U8(1);  // one layer, one-byte class codes
  w.U8(kMainSelector);
  w.U8(0);
  w.U8(kMainInputs);
  w.U8(1);
  w.U8(static_cast<uint8_t>(kConfidenceBias));
  for (int i = 0; i < kMainInputs; ++i)
    w.U8(static_cast<uint8_t>(i == kConfidenceInput ? kConfidenceWeight : 0));
  w.U16(kConfidenceScale);
  w.U8(0);  // class code of the output
}

}  // namespace

ByteWriter SectionS(const AttributeTable& table, bool english) {
  const LanguageSet englishSet;
  // The conditional has pointer type, so this calls the overload below and not itself.
  return SectionS(table, english ? &englishSet : nullptr);
}

ByteWriter SectionS(const AttributeTable& table, const LanguageSet* set) {
  const std::vector<const AttributeRow*> rows = SetRows(table, set);
  std::vector<std::string> names;
  std::map<std::string, int> index;
  // Part names are numbered by first use among the chosen rows: parts a, b and then b, c give a =
  // 0, b = 1, c = 2. This pass must precede the writing, since the name list stands ahead of the
  // rows that refer to it by number.
  for (const AttributeRow* r : rows)
    for (const Part& p : r->parts)
      if (!index.count(p.name)) {
        index[p.name] = static_cast<int>(names.size());
        names.push_back(p.name);
      }
  ByteWriter w;
  w.U8(kSectionSVersion);
  w.U8(static_cast<uint32_t>(names.size()));
  for (const std::string& n : names) {
    char b[4] = {};
    // Shorter names are padded with zeros and longer ones cut to 4 bytes, while the numbering
    // above still goes by the full name.
    std::memcpy(b, n.data(), std::min<size_t>(4, n.size()));
    w.Bytes(b, 4);
  }
  w.U8(static_cast<uint32_t>(table.groups.size()));
  for (const GroupRow& g : table.groups) w.Bytes(g.data(), g.size());
  w.U16(static_cast<uint32_t>(rows.size()));
  // A row takes 41 bytes plus 3 for each part.
  for (const AttributeRow* r : rows) {
    w.U16(static_cast<uint32_t>(r->code));
    w.U16(r->unicode);
    w.U16(0);
    w.U8(r->partner);
    w.U8(0);  // links: a code is active only when present
    w.U8(0);
    w.U8(r->groupId);
    char name[kNameBytes] = {};
    // A name of 15 bytes or more fills the field and leaves no terminating zero.
    std::memcpy(name, r->name.data(), std::min<size_t>(kNameBytes, r->name.size()));
    w.Bytes(name, kNameBytes);
    w.U16(r->shape);
    w.U16(r->fontClass);
    w.U16(r->position);
    w.U16(r->extra);
    w.U32(ClassFlags(*r, set));
    w.U8(static_cast<uint32_t>(r->parts.size()));
    // All the part numbers come before all the flags, so two parts give n0 n1 f0 f1. Every name
    // was entered in the first pass, so the lookup adds nothing.
    for (const Part& p : r->parts) w.U8(static_cast<uint32_t>(index[p.name]));
    for (const Part& p : r->parts) w.U16(p.flags);
    w.U8(r->ligature);
    w.U8(r->equiv);
    w.U8(r->width);
  }
  return w;
}

ByteWriter SectionF(const std::string& fill) {
  ByteWriter w;
  // The length is one byte, so the fill text may hold up to 255 bytes.
  w.U8(static_cast<uint32_t>(fill.size()));
  w.Bytes(fill.data(), fill.size());
  return w;
}

ByteWriter SectionQ(const std::vector<int32_t>& fields) {
  ByteWriter w;
  // The section is always 23 * 16 = 368 bytes: missing fields are written as "0" and surplus ones
  // are left out. The longest number, -2147483648, has 11 characters, so zeros always follow the
  // digits.
  for (int i = 0; i < kQFields; ++i) {
    char text[kQFieldBytes] = {};
    const std::string digits = std::to_string(i < static_cast<int>(fields.size()) ? fields[i] : 0);
    std::memcpy(text, digits.data(), std::min<size_t>(kQFieldBytes, digits.size()));
    w.Bytes(text, kQFieldBytes);
  }
  return w;
}

ByteWriter SectionC(const std::vector<CRecord>& records) {
  ByteWriter w;
  w.U32(0);  // reserved
  // With no records the section ends after the divisor, 10 bytes in all.
  w.U32(static_cast<uint32_t>(records.size()));
  w.U16(1);  // divisor
  for (const CRecord& r : records) {
    // Each string carries its own length byte: "a", "b" and -2 give 01 61 01 62 FF FE.
    for (const std::string* text : {&r.first, &r.second}) {
      w.U8(static_cast<uint32_t>(text->size()));
      w.Bytes(text->data(), text->size());
    }
    w.U16(static_cast<uint16_t>(r.value));
  }
  return w;
}

// Main networks 1 and 2: the trained pair, or the bootstrap network twice.
void MainNets(ByteWriter& w, const std::vector<uint8_t>* mainNets) {
  // The trained block already holds both networks, so it is copied once, whereas the built-in one
  // is written twice.
  if (mainNets && !mainNets->empty()) {
    w.Bytes(mainNets->data(), mainNets->size());
    return;
  }
  MainNet(w);
  MainNet(w);
}

ByteWriter SectionN(const std::vector<uint8_t>* trained, const std::vector<uint8_t>* mainNets) {
  ByteWriter w;
  // The trained part must be longer than its 4-byte head to count; null, empty or shorter data
  // selects the form with main networks alone.
  if (trained && trained->size() > kTrainedNetHeader) {
    w.U16(kNetVersionTrained);
    w.U32(0);  // not used
    w.Bytes(trained->data(), kTrainedNetHeader);
    MainNets(w, mainNets);
    // The main networks go between the head and the rest of the trained data, hence the split
    // copy.
    w.Bytes(trained->data() + kTrainedNetHeader, trained->size() - kTrainedNetHeader);
    return w;
  }
  w.U16(kNetVersionMainOnly);
  MainNets(w, mainNets);
  return w;
}

ByteWriter SectionT(const std::vector<uint8_t>* trained) {
  ByteWriter w;
  if (trained && !trained->empty()) {
    // A trained body is copied whole, so no version word is added in front of it.
    w.Bytes(trained->data(), trained->size());
    return w;
  }
  w.U32(kTemplateVersion);
  w.U32(0);  // no template entries
  return w;
}

WrittenFile ShapeFileWrite(const AttributeTable& table, int codePage, const ByteWriter& sectionM,
                           const std::vector<uint8_t>* trainedTemplates,
                           const std::vector<uint8_t>* trainedNets, const std::vector<uint8_t>* mainNets) {
  // The name is only a default: ScriptBuild replaces it with the group's own file name.
  WrittenFile out{"latin1.shp", {}, {}};
  ByteWriter file;
  // Each value becomes a 4-byte word, so code page 1252 is 00 00 04 E4.
  for (uint32_t v : {0u, 124u, static_cast<uint32_t>('V'), 0u, static_cast<uint32_t>(codePage)}) file.Word(v);
  WriteSection(file, out, 's', SectionS(table, false));
  WriteSection(file, out, 'c', SectionC());
  WriteSection(file, out, 'n', SectionN(trainedNets, mainNets));
  WriteSection(file, out, 't', SectionT(trainedTemplates));
  WriteSection(file, out, 'm', sectionM);
  out.bytes = file.bytes();
  return out;
}

WrittenFile LanguageFileWrite(const AttributeTable& table, const LanguageConfig& config,
                              const std::string& name, const ByteWriter& sectionM, const ByteWriter* sectionC,
                              const LanguageSet* set) {
  const LanguageSet englishSet;
  WrittenFile out{name, {}, {}};
  ByteWriter file;
  for (uint32_t v : {0u, 125u, static_cast<uint32_t>('S'), 0u, static_cast<uint32_t>(config.codePage),
                     static_cast<uint32_t>(config.language)})
    file.Word(v);
  // Without pairs the tag is left out too, unlike the shape file, which always carries a 'c'
  // section.
  if (sectionC) WriteSection(file, out, 'c', *sectionC);
  // The set passed on is never null, so a language file never falls back to the base rows and
  // flags.
  WriteSection(file, out, 's', SectionS(table, set ? set : &englishSet));
  WriteSection(file, out, 'f', SectionF(config.fill));
  WriteSection(file, out, 'q', SectionQ(config.q));
  WriteSection(file, out, 'm', sectionM);
  out.bytes = file.bytes();
  return out;
}

}  // namespace tvk::langgen
