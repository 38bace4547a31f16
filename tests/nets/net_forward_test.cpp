// The fixed-point forward pass against naive references (64-bit integer and
// real arithmetic), the MMX and plain paths on the same networks, the
// activation table and score mapping, and the index checks of the
// network tables: the code-to-network map, the group network's scores,
// the feature networks' inputs and the main input buffer.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "lang/lang_data.h"
#include "lang/net_forward.h"
#include "tests/lang/lang_fixture.h"
#include "tests/nets/net_model.h"
#include "tvk/ipslib.h"

namespace tvk::nettest {
namespace {

using langtest::Bytes;
using langtest::LangTest;
using langtest::LoadBytes;

// A section 'n' of version 101 holding the two main networks.
Bytes MainSection(const Model& main1, const Model& main2) {
  langgen::ByteWriter w;
  w.U16(101);
  w.Append(ModelBytes(main1));
  w.Append(ModelBytes(main2));
  return w.bytes();
}

Model Tiny() {
  std::mt19937 rng(1);
  return RandomModel(rng, 2, 0, 1, 100);
}

class NetForwardTest : public LangTest {
 protected:
  void TearDown() override {
    NetsFree();
    LangTest::TearDown();
  }
  NeuralNet* LoadMain(const Model& m, const Model& second = Tiny()) {
    NetsFree();
    EXPECT_EQ(LoadBytes(NetSectionRead, MainSection(m, second)), 0);
    return NetTablesGet().main1;
  }
};

void ExpectMatches(const NeuralNet& net, const std::vector<LayerResult>& ref) {
  for (size_t l = 0; l < ref.size(); ++l)
    for (size_t o = 0; o < ref[l].sums.size(); ++o) {
      ASSERT_EQ(net.layers[l].sums[o], ref[l].sums[o]) << "layer " << l << " output " << o;
      ASSERT_EQ(net.layers[l].activations[o], ref[l].activations[o]) << "layer " << l << " output " << o;
    }
}

TEST(NetActivation, TableRowsAndSaturation) {
  const auto& t = NetActivationTable();
  const std::pair<int, int> rows[] = {{0, 0},     {1, 2},     {64, 179},  {100, 264}, {128, 318},
                                      {256, 454}, {400, 492}, {452, 496}, {496, 499}, {511, 499}};
  for (auto [i, v] : rows) EXPECT_EQ(t[i], v) << "entry " << i;
  for (int i = 1; i < kNetActivationEntries; ++i) EXPECT_LE(t[i - 1], t[i]) << "monotone at " << i;
  EXPECT_EQ(NetActivation(512), 499);
  EXPECT_EQ(NetActivation(1 << 30), 499);
  EXPECT_EQ(NetActivation(-512), -499);
  EXPECT_EQ(NetActivation(INT32_MIN), -499) << "no overflow on negation";
  EXPECT_EQ(NetActivation(-64), -179);
}

TEST(NetScoreMap, Breakpoints) {
  const std::pair<int32_t, int> cases[] = {{INT32_MIN, 0}, {-1000, 0},        {-999, 1},  {-1, 200},
                                           {0, 200},       {450, 700},        {451, 767}, {1999, 999},
                                           {2000, 1000},   {INT32_MAX, 1000}, {225, 450}};
  for (auto [x, score] : cases) EXPECT_EQ(NetScoreMap(x), score) << "x = " << x;
}

// Random networks of the shapes the engine reads (feature networks of 91
// inputs, main networks, widths around the 8- and 16-column blocks of the
// MMX path), on feature-like, activation-like and beyond-16-bit inputs:
// both paths equal the naive integer reference exactly.
TEST_F(NetForwardTest, BothPathsEqualTheIntegerReference) {
  int wordSize = 0;
  IpsContext probe{};
  IpsContextInit(&probe, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, 0, 0, 0, nullptr, nullptr, sizeof(probe));
  IpsProbeWordSize(&probe, &wordSize);
  EXPECT_EQ(wordSize, 8) << "the MMX path is exercised on this machine";
  struct Shape {
    int inputs, hidden, outputs, maxScale;
  } shapes[] = {{91, 24, 6, 2000}, {91, 0, 18, 3000}, {61, 8, 1, 65535}, {1, 0, 1, 500},
                {7, 3, 2, 800},    {8, 9, 17, 1000},  {17, 16, 15, 400}, {255, 255, 255, 65535}};
  struct Inputs {
    const char* why;
    int lo, hi;
  } inputs[] = {{"features", 0, 510}, {"activations", -499, 499}, {"beyond 16 bits", -100000, 100000}};
  std::mt19937 rng(25);
  for (const Shape& s : shapes)
    for (const Inputs& in : inputs)
      for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(testing::Message() << s.inputs << "-" << s.hidden << "-" << s.outputs << " " << in.why);
        const Model m = RandomModel(rng, s.inputs, s.hidden, s.outputs, s.maxScale);
        NeuralNet* net = LoadMain(m);
        ASSERT_NE(net, nullptr);
        std::uniform_int_distribution<int32_t> value(in.lo, in.hi);
        std::vector<int32_t> x(static_cast<size_t>(s.inputs) + 8);
        for (int32_t& v : x) v = value(rng);
        const auto ref = ReferenceForward(m, x);
        ASSERT_EQ(NetForward(x.data(), net, true), 0);
        ExpectMatches(*net, ref);
        ASSERT_EQ(NetForward(x.data() + 1, net, true), 0) << "an unaligned input vector";
        ExpectMatches(*net, ReferenceForward(m, {x.begin() + 1, x.end()}));
        ASSERT_EQ(NetForward(x.data(), net, false), 0);
        ExpectMatches(*net, ref);
      }
}

// Each layer's scaled sum lies within one step of the real-number value
// (truncating and flooring divisions), and each activation within one
// step of 502 tanh(3s / 512) capped at 499.
TEST_F(NetForwardTest, LayersStayWithinOneStepOfTheRealModel) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 20; ++trial) {
    const Model m = RandomModel(rng, 91, 20, 8, 600);
    NeuralNet* net = LoadMain(m);
    ASSERT_NE(net, nullptr);
    std::uniform_int_distribution<int32_t> feature(0, 510);
    std::vector<int32_t> x(91);
    for (int32_t& v : x) v = feature(rng);
    ASSERT_EQ(NetForward(x.data(), net, true), 0);
    std::vector<int32_t> in = x;
    for (size_t l = 0; l < m.layers.size(); ++l) {
      const std::vector<double> real = RealSums(m.layers[l], in);
      const NetLayer& L = net->layers[l];
      for (size_t o = 0; o < real.size(); ++o) {
        EXPECT_LE(std::fabs(L.sums[o] - real[o]), 1.0) << "layer " << l << " output " << o;
        const double act = std::clamp(502.0 * std::tanh(3.0 * L.sums[o] / 512.0), -499.0, 499.0);
        EXPECT_LE(std::fabs(L.activations[o] - act), 1.0);
      }
      in.assign(L.activations, L.activations + L.outputCount);
    }
  }
}

TEST_F(NetForwardTest, MismatchedLayerChainIsRefused) {
  std::mt19937 rng(3);
  Model m = RandomModel(rng, 10, 4, 2, 100);
  m.layers[1] = RandomLayer(rng, 5, 2, 100);  // reads 5 of the 4 hidden outputs
  NeuralNet* net = LoadMain(m);
  ASSERT_NE(net, nullptr);
  const std::vector<int32_t> x(10, 1);
  EXPECT_EQ(NetForward(x.data(), net, true), -100);
  EXPECT_EQ(NetForward(x.data(), net, false), -100);
}

// Main network 2 is evaluated on the main input buffer too: the buffer
// holds the wider network's inputs (the sanitizer build catches a write
// past it).
TEST_F(NetForwardTest, MainInputBufferHoldsTheWiderMainNetwork) {
  std::mt19937 rng(4);
  const Model narrow = RandomModel(rng, 20, 0, 1, 100), wide = RandomModel(rng, 70, 0, 1, 100);
  LoadMain(narrow, wide);
  const NetTables& t = NetTablesGet();
  ASSERT_NE(t.mainInput, nullptr);
  for (int i = 0; i < t.main2->inputCount; ++i) t.mainInput[i] = i;
  ASSERT_EQ(NetForward(t.mainInput, t.main2, true), 0);
  const std::vector<int32_t> x(t.mainInput, t.mainInput + 70);
  EXPECT_EQ(t.main2->layers[0].sums[0], ReferenceForward(wide, x)[0].sums[0]);
}

// Version-3 sections with a group network, a digit network, a class-map
// network and per-character networks in a code-to-network map.
struct FeatureSection {
  int groupInputs = 91, digitInputs = 91;
  uint16_t groupCode = 17;
};

Bytes FullSection(const FeatureSection& f) {
  std::mt19937 rng(5);
  langgen::ByteWriter w;
  w.U16(3);
  w.U32(0);
  w.U16(1);  // class-map network
  w.U16(2);  // per-character networks
  w.Append(ModelBytes(RandomModel(rng, 61, 0, 1, 100)));
  w.Append(ModelBytes(RandomModel(rng, 61, 0, 1, 100)));
  Model group = RandomModel(rng, f.groupInputs, 0, 2, 100);
  group.codes = {1, f.groupCode};
  w.Append(ModelBytes(group));
  w.Append(ModelBytes(RandomModel(rng, f.digitInputs, 12, 10, 100)));
  w.U8(0);
  w.Append(ModelBytes(RandomModel(rng, 91, 0, 3, 100)));
  Model a = RandomModel(rng, 91, 0, 2, 100), b = RandomModel(rng, 91, 0, 1, 100);
  a.codes = {0x8000 | 'a', 0x8000 | 'o'};
  b.codes = {0x8000 | 276};
  w.U8(0);
  w.Append(ModelBytes(a));
  w.U8(0);
  w.Append(ModelBytes(b));
  return w.bytes();
}

TEST_F(NetForwardTest, NetworkForCharacterChecksTheCode) {
  ASSERT_EQ(LoadBytes(NetSectionRead, FullSection({})), 0);
  const NetTables& t = NetTablesGet();
  int value = -1;
  EXPECT_EQ(NetForChar('a', false, &value), t.charNets[0]);
  EXPECT_EQ(value, 'a');
  EXPECT_EQ(NetForChar('o', false, &value), t.charNets[0]);
  EXPECT_EQ(value, 'a') << "the network's first marked code";
  EXPECT_EQ(NetForChar(276, false, &value), t.charNets[1]);
  EXPECT_EQ(NetForChar('b', false, &value), nullptr);
  for (int code : {-1, 277, 0x7FFF, 0xFFFF}) EXPECT_EQ(NetForChar(code, false, &value), nullptr) << code;
  EXPECT_EQ(NetForChar(0x7FFF, true, &value), t.classMap);
  EXPECT_EQ(value, 1);
  std::vector<int32_t> x(96, 3);
  for (NeuralNet* net : {t.group, t.digit, t.classMap, t.charNets[0], t.charNets[1]})
    EXPECT_EQ(NetForward(t.netInput, net, true), 0) << "every feature network reads the input buffer";
}

TEST_F(NetForwardTest, MalformedFeatureNetworksAreRefused) {
  struct Case {
    const char* why;
    FeatureSection f;
    int code;
  } cases[] = {
      {"a group class code past the 18 positions", {91, 91, 18}, -320},
      {"a group network of 90 inputs", {90, 91, 17}, -360},
      {"a digit network of 92 inputs", {91, 92, 17}, -360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    NetsFree();
    EXPECT_EQ(LoadBytes(NetSectionRead, FullSection(c.f)), c.code);
  }
}

// The weights of a loaded network as a plain description, for the naive
// reference.
Model ModelOf(const NeuralNet& net) {
  Model m;
  for (int l = 0; l < net.layerCount; ++l) {
    const NetLayer& L = net.layers[l];
    ModelLayer ml{L.inputCount, L.outputCount, {L.biases, L.biases + L.outputCount}, {}, L.scale};
    for (int o = 0; o < L.outputCount; ++o)
      ml.weights.insert(ml.weights.end(), L.weights + o * L.rowStride,
                        L.weights + o * L.rowStride + L.inputCount);
    m.layers.push_back(ml);
  }
  return m;
}

// Every network the committed shape file carries, on feature inputs: both
// paths equal the naive reference, and a trained network's outputs are
// not all alike (the file holds trained weights, not placeholders).
TEST_F(NetForwardTest, ShippedNetworksAgreeOnBothPaths) {
  ASSERT_EQ(LoadBytes(ShpFileLoad, langtest::DataFile("latin1.shp")), 1252);
  const NetTables& t = NetTablesGet();
  std::vector<NeuralNet*> all = {t.main1, t.main2, t.group, t.digit, t.classMap};
  all.insert(all.end(), t.charNets, t.charNets + t.charNetCount);
  std::mt19937 rng(17);
  std::uniform_int_distribution<int32_t> feature(0, 510);
  for (size_t n = 0; n < all.size(); ++n) {
    SCOPED_TRACE(testing::Message() << "network " << n);
    ASSERT_NE(all[n], nullptr);
    const Model m = ModelOf(*all[n]);
    std::set<int32_t> distinct;
    for (int trial = 0; trial < 4; ++trial) {
      std::vector<int32_t> x(static_cast<size_t>(all[n]->inputCount));
      for (int32_t& v : x) v = feature(rng);
      const auto ref = ReferenceForward(m, x);
      for (bool mmx : {true, false}) {
        ASSERT_EQ(NetForward(x.data(), all[n], mmx), 0);
        ExpectMatches(*all[n], ref);
      }
      distinct.insert(ref.back().sums.begin(), ref.back().sums.end());
    }
    if (n >= 2) {
      EXPECT_GT(distinct.size(), 1u);
    }
  }
}

// The code-to-network map holds network numbers in one byte: a section
// announcing 256 mapped networks is refused before any is read.
TEST_F(NetForwardTest, MoreMappedNetworksThanTheMapCanNumberAreRefused) {
  langgen::ByteWriter w;
  w.U16(1);
  w.U32(0);
  w.U16(0);
  w.U16(256);
  w.Append(ModelBytes(Tiny()));
  w.Append(ModelBytes(Tiny()));
  w.U8(0);  // the code-to-network map
  EXPECT_EQ(LoadBytes(NetSectionRead, w.bytes()), -320);
}

// Every cut of a well-formed section is refused, never read past.
TEST_F(NetForwardTest, TruncatedSectionsAreRefused) {
  const Bytes full = FullSection({});
  for (size_t n = 0; n < full.size(); ++n) {
    NetsFree();
    ASSERT_NE(LoadBytes(NetSectionRead, Bytes(full.begin(), full.begin() + static_cast<long>(n))), 0)
        << "cut at " << n;
  }
}

}  // namespace
}  // namespace tvk::nettest
