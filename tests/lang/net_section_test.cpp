// Section 'n': network records in the padded layout, the versions' extra
// networks, the code-to-network map of per-character networks, and the
// faults that refuse a section.
#include "lang/lang_data.h"
#include "lang/neural_net.h"
#include "tests/lang/lang_fixture.h"

namespace tvk::langtest {
namespace {

// A one-layer network of n inputs and the given class codes (two-byte codes
// when wide).
ByteWriter Net(int inputs, std::vector<uint16_t> codes, bool wide = false, int layers = 1) {
  ByteWriter w;
  // The leading 100 announces two-byte class codes; without it the first byte is the layer count.
  if (wide) w.U8(100);
  w.U8(static_cast<uint32_t>(layers));
  w.U8(7);  // selector
  // With a layer count of 0 one layer body is still written, so in that case the count byte alone
  // is wrong and the rest stays plausible.
  for (int l = 0; l < std::max(layers, 1); ++l) {
    // Hidden layers have 3 outputs, and the following layer takes 3 inputs. Net(91, {48, 49},
    // false, 2) thus gives 91 to 3 and then 3 to 2.
    const int outs = l + 1 == layers ? static_cast<int>(codes.size()) : 3;
    const int ins = l == 0 ? inputs : 3;
    w.U8(static_cast<uint32_t>(l));
    w.U8(static_cast<uint32_t>(ins));
    w.U8(static_cast<uint32_t>(outs));
    for (int o = 0; o < outs; ++o) w.U8(static_cast<uint32_t>(o + 1));
    // Weights vary by output and input so rows differ. The largest used here, 2 * 16 + 90 = 122,
    // still fits a byte.
    for (int o = 0; o < outs; ++o)
      for (int i = 0; i < ins; ++i) w.U8(static_cast<uint32_t>(o * 16 + i));
    w.U16(502);
  }
  // The codes follow all layers, one per output of the last. Codes marked with 0x8000 need the
  // wide form, as a byte would lose the marker.
  for (uint16_t c : codes) wide ? w.U16(c) : w.U8(c);
  return w;
}

// Only section 'n' varies between the tests; the sections around it come from the same builders,
// so a refused file points to the network data.
Bytes NetFile(const ByteWriter& n) {
  return ShapeFile({ShapeS(), SectionC(), {'n', n}, SectionT(), SectionM()});
}

class NetSection : public LangTest {};

TEST_F(NetSection, MainNetworksInThePaddedLayout) {
  // A successful load answers the file's code page; a refused one answers a negative code such as
  // -320.
  ASSERT_EQ(LoadBytes(ShpFileLoad, DataFile("latin1.shp")), 1252);
  const NetTables& t = NetTablesGet();
  ASSERT_NE(t.main1, nullptr);
  ASSERT_NE(t.main2, nullptr);
  EXPECT_EQ(t.main1->inputCount, 61);
  EXPECT_EQ(t.main1->outputCount, 1);
  EXPECT_EQ(t.main1->selector, 33);
  const NetLayer& l = t.main1->layers[0];
  // Each row of 61 weights is padded to 64, so index 61 is the first padding entry of the first
  // row. Code that walks the rows must step by rowStride and not by inputCount.
  EXPECT_EQ(l.rowStride, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(l.weights) % 8, 0u);
  EXPECT_EQ(l.weights[61], 0) << "padding is zero";
  ASSERT_NE(t.group, nullptr) << "the trained networks follow the main ones (version 3)";
  EXPECT_NE(t.digit, nullptr);
  EXPECT_NE(t.classMap, nullptr);
  EXPECT_GT(t.charNetCount, 0);
  EXPECT_NE(t.codeToNet, nullptr) << "per-character networks in the code-to-network map";
  EXPECT_NE(t.mainInput, nullptr);
  ASSERT_EQ(LangDataUnload(0), 0);
  // Unloading also clears the table pointers, so they must be fetched again after each load.
  EXPECT_EQ(NetTablesGet().main1, nullptr);
}

TEST_F(NetSection, PerCharacterNetworksMapTheirMarkedCodes) {
  ByteWriter n;
  n.U16(3);  // group and digit networks follow the main ones
  n.U32(0);
  n.U16(1);  // a class-map network
  n.U16(2);  // two per-character networks
  n.Append(Net(61, {0}));
  n.Append(Net(61, {0}));
  n.Append(Net(91, {1, 2, 3}));
  n.Append(Net(91, {48, 49}, false, 2));
  n.U8(0);
  n.Append(Net(91, {5}));
  n.U8(0);  // first flag: the code-to-network map
  // 0x8000 marks the codes this network answers for. Here 97 and 99 are marked and 98 is not.
  n.Append(Net(91, {0x8000 | 97, 98, 0x8000 | 99}, true));
  n.U8(0);
  n.Append(Net(91, {0x8000 | 99}, true));
  ASSERT_EQ(LoadBytes(ShpFileLoad, NetFile(n)), 1252);
  const NetTables& t = NetTablesGet();
  ASSERT_NE(t.group, nullptr);
  ASSERT_NE(t.digit, nullptr);
  EXPECT_EQ(t.digit->layerCount, 2);
  ASSERT_NE(t.classMap, nullptr);
  ASSERT_EQ(t.charNetCount, 2);
  // The map holds network numbers counted from 1, so that 0 can mean no network. charNets itself
  // is indexed from 0.
  EXPECT_EQ(t.codeToNet[97], 1);
  EXPECT_EQ(t.codeToNet[98], 0) << "unmarked codes are not mapped";
  EXPECT_EQ(t.codeToNet[99], 2) << "a later network overwrites an earlier one";
  EXPECT_EQ(t.firstMarkedCode[0], 97);
  EXPECT_EQ(t.charNets[0]->classCodes[0], 97) << "stored without its marker";
  EXPECT_NE(t.features, nullptr);
  EXPECT_NE(t.netInput, nullptr);
}

TEST_F(NetSection, FaultsRefuseTheSection) {
  // Builds a section with version 1, two main networks, no class map and one per-character
  // network. Version 1 brings no group or digit networks, so only the network passed in differs
  // between the cases that use it.
  auto withCharNets = [](ByteWriter first) {
    ByteWriter n;
    n.U16(1);
    n.U32(0);
    n.U16(0);
    n.U16(1);
    n.Append(Net(61, {0}));
    n.Append(Net(61, {0}));
    n.U8(0);
    n.Append(first);
    return n;
  };
  ByteWriter threeLayers;
  // Sections starting with 101 have no further header fields; the main networks follow at once.
  threeLayers.U16(101);
  threeLayers.Append(Net(61, {0}, false, 3));
  ByteWriter zeroLayers;
  zeroLayers.U16(101);
  zeroLayers.Append(Net(61, {0}, false, 0));
  ByteWriter cut;
  cut.U16(101);
  // The section ends after the first main network, where the second is required.
  cut.Append(Net(61, {0}));
  struct Case {
    const char* why;
    ByteWriter n;
  } cases[] = {
      {"three layers", threeLayers},
      {"no layer", zeroLayers},
      {"main network 2 missing", cut},
      {"a per-character network of 90 inputs", withCharNets(Net(90, {0x8000 | 97}, true))},
      {"a marked code above 276", withCharNets(Net(91, {0x8000 | 300}, true))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Every case starts with nothing loaded, so the refusal cannot depend on what the previous
    // case left.
    ASSERT_EQ(LangDataUnload(0), 0);
    EXPECT_EQ(LoadBytes(ShpFileLoad, NetFile(c.n)), -320);
  }
}

}  // namespace
}  // namespace tvk::langtest
