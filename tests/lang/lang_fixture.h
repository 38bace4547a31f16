// Shared pieces of the language-data tests: a started engine, the committed
// data files, the generator's attribute table, a container builder over
// the generator's section writers, and loaders run over byte strings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/state_vars.h"
#include "core/steps/engine_steps.h"
#include "core/streams.h"
#include "lang/lang_services.h"
#include "tests/support/engine_fixture.h"
#include "tools/langgen/attribute_table.h"
#include "tools/langgen/file_writer.h"
#include "tools/langgen/lexicon_compiler.h"

namespace tvk::langtest {

using Bytes = std::vector<uint8_t>;
using langgen::ByteWriter;

// A started engine for the length of a test.
class LangTest : public testbench::StartedEngineTest {};

inline std::string SourcePath(const std::string& rel) { return std::string(TVK_TEST_SOURCE_DIR) + "/" + rel; }

inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline Bytes DataFile(const std::string& name) { return ReadFileBytes(SourcePath("data/" + name)); }

inline langgen::AttributeTable TableRead(const std::string& csv, const std::string& groups) {
  langgen::AttributeTable t;
  std::string error;
  const std::string dir = SourcePath("tools/langgen/tables/");
  if (!langgen::AttributeTableRead(dir + csv, dir + groups, &t, &error)) ADD_FAILURE() << error;
  return t;
}

// The attribute tables of the Latin (code page 1252), Cyrillic (1251) and
// Greek (1253) shape sets.
inline const langgen::AttributeTable& Table() {
  static const langgen::AttributeTable table = TableRead("cp1252.csv", "groups.csv");
  return table;
}
inline const langgen::AttributeTable& CyrillicTable() {
  static const langgen::AttributeTable table = TableRead("cp1251.csv", "cyrillic-groups.csv");
  return table;
}
inline const langgen::AttributeTable& GreekTable() {
  static const langgen::AttributeTable table = TableRead("cp1253.csv", "greek-groups.csv");
  return table;
}
inline const langgen::AttributeTable& Latin2Table() {
  static const langgen::AttributeTable table = TableRead("cp1250.csv", "latin2-groups.csv");
  return table;
}
inline const langgen::AttributeTable& TurkishTable() {
  static const langgen::AttributeTable table = TableRead("cp1254.csv", "turkish-groups.csv");
  return table;
}
inline const langgen::AttributeTable& BalticTable() {
  static const langgen::AttributeTable table = TableRead("cp1257.csv", "baltic-groups.csv");
  return table;
}

// Runs a loader over a copy of the bytes.
inline int LoadBytes(int (*loader)(const StreamCallbacks*), Bytes bytes) {
  MemoryStream m;
  m.Setup(bytes.data(), bytes.size(), bytes.size(), 0);
  return loader(&m.Callbacks());
}

// One section of a container: its tag letter and body.
struct Section {
  char letter;
  ByteWriter body;
};

inline Bytes Container(const std::vector<uint32_t>& header, const std::vector<Section>& sections) {
  ByteWriter w;
  for (uint32_t v : header) w.Word(v);
  for (const Section& s : sections) {
    w.Word(static_cast<uint8_t>(s.letter));
    w.Append(s.body);
  }
  return w.bytes();
}

inline std::vector<uint32_t> ShapeHeader(uint32_t codePage = 1252) { return {0, 124, 'V', 0, codePage}; }
inline std::vector<uint32_t> LangHeader(uint32_t language, uint32_t codePage = 1252) {
  return {0, 125, 'S', 0, codePage, language};
}

inline ByteWriter Raw(const Bytes& b) {
  ByteWriter w;
  w.Bytes(b.data(), b.size());
  return w;
}

// The sections of the generated files, built from the table.
inline Section ShapeS() { return {'s', langgen::SectionS(Table(), false)}; }
inline Section LangS() { return {'s', langgen::SectionS(Table(), true)}; }
inline Section SectionC() { return {'c', langgen::SectionC()}; }
inline Section SectionN() { return {'n', langgen::SectionN()}; }
inline Section SectionT() { return {'t', langgen::SectionT()}; }
inline Section SectionF(const std::string& fill = "etaoin") { return {'f', langgen::SectionF(fill)}; }
inline Section SectionQ() { return {'q', langgen::SectionQ({46, 58, 145, 146, 147, 148, 0, 1})}; }
// A section 'm' that both readers take: the shape file's reader stops after
// {48, body}; a language file's goes on to {12, body} and the word list.
inline Section SectionM() {
  std::vector<uint8_t> body;
  std::string error;
  EXPECT_TRUE(langgen::LexiconBodyCompile({{"a", langgen::kLexCommon}}, langgen::CaseFoldBuild(Table()),
                                          &body, &error));
  ByteWriter w = langgen::SectionMShape(body);
  w.Word(12);
  w.Bytes(body.data(), body.size());
  w.Bytes("000000000000000000", 18);
  return {'m', w};
}

inline Bytes ShapeFile(std::vector<Section> sections = {}) {
  if (sections.empty()) sections = {ShapeS(), SectionC(), SectionN(), SectionT(), SectionM()};
  return Container(ShapeHeader(), sections);
}
inline Bytes LangFile(uint32_t language = 1, uint32_t codePage = 1252, std::vector<Section> sections = {}) {
  if (sections.empty()) sections = {LangS(), SectionF(), SectionQ(), SectionM()};
  return Container(LangHeader(language, codePage), sections);
}

}  // namespace tvk::langtest
