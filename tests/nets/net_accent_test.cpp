// The built-in network: built once over its static weights in the exact
// layout, evaluated by the plain loop (81-byte rows), answering 'u' with
// the inert weights; networks built with their own weights; the score of
// an output activation.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "lang/lang_data.h"
#include "lang/net_accent.h"
#include "lang/net_forward.h"
#include "tests/lang/lang_fixture.h"
#include "tests/nets/net_model.h"

namespace tvk::nettest {
namespace {

class NetAccentTest : public langtest::LangTest {
 protected:
  void TearDown() override {
    NetAccentFree();
    LangTest::TearDown();
  }
};

TEST(NetAccentScore, Range) {
  const std::pair<int, int> cases[] = {{-499, 0}, {-250, 125}, {-1, 249}, {0, 250}, {250, 625}, {499, 998}};
  for (auto [a, score] : cases) EXPECT_EQ(NetAccentScore(a), score) << "a = " << a;
}

TEST_F(NetAccentTest, BuiltOnceAndInertOnEveryGlyph) {
  NeuralNet* net = nullptr;
  int32_t* inputs = nullptr;
  ASSERT_EQ(NetAccentBuild(&net, &inputs), 0);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->layers[0].rowStride, kNetAccentInputs) << "static rows are unpadded";
  EXPECT_EQ(net->layers[1].scale, kNetAccentOutputScale);
  NeuralNet* again = nullptr;
  int32_t* againInputs = nullptr;
  ASSERT_EQ(NetAccentBuild(&again, &againInputs), 0);
  EXPECT_EQ(again, net);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> density(0, 512);
  for (int trial = 0; trial < 20; ++trial) {
    for (int i = 0; i < kNetAccentInputs; ++i) inputs[i] = density(rng);
    ASSERT_EQ(NetForward(inputs, net, false), 0);
    const int winner =
        static_cast<int>(std::max_element(net->output, net->output + kNetAccentOutputs) - net->output);
    EXPECT_EQ(kNetAccentCodes[winner], 'u') << "the answer that changes no reading";
  }
  NetAccentFree();
  ASSERT_EQ(NetAccentBuild(&net, &inputs), 0) << "rebuilt after unloading";
}

// A built network with its own weights: the exact layout through both
// allow flags equals the naive reference.
TEST_F(NetAccentTest, BuiltNetworkWithWeightsMatchesTheReference) {
  std::mt19937 rng(12);
  const Model m = RandomModel(rng, kNetAccentInputs, kNetAccentHidden, kNetAccentOutputs, 2000);
  NeuralNet* net = nullptr;
  ASSERT_EQ(NetBuild(kNetAccentInputs, kNetAccentHidden, kNetAccentOutputs, &net, true), 0);
  for (int l = 0; l < 2; ++l) {
    std::copy(m.layers[l].biases.begin(), m.layers[l].biases.end(), net->layers[l].biases);
    std::copy(m.layers[l].weights.begin(), m.layers[l].weights.end(), net->layers[l].weights);
    net->layers[l].scale = m.layers[l].scale;
  }
  std::uniform_int_distribution<int32_t> density(0, 512);
  std::vector<int32_t> x(kNetAccentInputs);
  for (int32_t& v : x) v = density(rng);
  const auto ref = ReferenceForward(m, x);
  for (bool mmx : {true, false}) {
    ASSERT_EQ(NetForward(x.data(), net, mmx), 0);
    for (int l = 0; l < 2; ++l)
      for (size_t o = 0; o < ref[l].sums.size(); ++o) {
        EXPECT_EQ(net->layers[l].sums[o], ref[l].sums[o]);
        EXPECT_EQ(net->layers[l].activations[o], ref[l].activations[o]);
      }
  }
  NetFree(net);
}

}  // namespace
}  // namespace tvk::nettest
