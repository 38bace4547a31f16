// Caption networks: each feature scaled to about -1 .. 1 (or taken as is,
// or not used), two tanh hidden units, two tanh output units and a fixed
// output scaling. Scalings in double, weights in single precision, the
// arithmetic in double.
#include "layout/lay_caption_nets.h"

#include <cmath>

namespace tvk {

namespace {

// Evaluates three small fixed networks that rate a text as a picture's caption. A Network joins an
// input table with its weights and output scaling, and Run does the arithmetic for whichever one
// it is given. The LayNetScore functions only choose the network. Everything is constant, so calls
// share no state and may come in any order.
enum InputUse { kScaled, kAsIs, kUnused };

// A scaled input becomes value * scale - offset: scale 2 with offset 1 takes 0 to -1 and 1 to 1.
// Nothing is clamped, so an input outside the expected span goes beyond -1 or 1.
struct InputScale {
  InputUse use;
  double scale, offset;
};

// Only the first output has its own scale and offset here; the factor of the second is the same
// for all networks and stands in Run. The weight of feature i is at index i + 1, after the bias.
struct Network {
  const InputScale* inputs;
  float hidden[2][kLayNetFeatures + 1];  // bias, then the weights
  double output[2][3];                   // c, k, m of each output unit
  double out0Scale, out0Offset;
};

// Shared by kBelow and kBeside, so a change here alters both. In the first row a value of 1
// becomes 2.1505376 - 1.1505376 = 1, and about 0.07 becomes -1.
constexpr InputScale kBelowBeside[kLayNetFeatures] = {
    {kScaled, 2.1505376, 1.1505376},
    {kScaled, 2.2471909, 1.0674157},
    {kScaled, 2.1978023, 1.0879121},
    {kScaled, 2.247191, 1.1123596},
    {kScaled, 2.0408163, 1},
    {kScaled, 0.3944773, 1},
    {kScaled, 2, 1},
    {kAsIs, 0, 0},
    {kAsIs, 0, 0},
    {kUnused, 0, 0},
    {kScaled, 2.5974027, 1.3116883},
    {kScaled, 0.41841002, 1},
    {kAsIs, 0, 0},
    {kScaled, 2.0408163, 1},
    {kScaled, 0.006006006, 1},
    {kScaled, 3.5714286, 1},
    {kAsIs, 0, 0},
    {kScaled, 0.24330902, 1.0024331},
};

// The only table that uses feature 9. The features taken as they are, 7, 8, 9 and 15, arrive from
// CaptionFeatures as -1 or 1 and need no scaling.
constexpr InputScale kAbove[kLayNetFeatures] = {
    {kScaled, 2.1505376, 1.1505376},
    {kScaled, 2.0408163, 1.0408163},
    {kScaled, 2.0833333, 1.0416667},
    {kScaled, 2.1276596, 1},
    {kScaled, 2.0408163, 1},
    {kScaled, 0.38095238, 1},
    {kScaled, 2, 1},
    {kAsIs, 0, 0},
    {kAsIs, 0, 0},
    {kAsIs, 0, 0},
    {kScaled, 1.904762, 1.1904762},
    {kScaled, 0.41407868, 1},
    {kScaled, 2.0408163, 1},
    {kScaled, 0.006006006, 1},
    {kScaled, 1.2738853, 1},
    {kAsIs, 0, 0},
    {kScaled, 0.1858736, 1.0018587},
    {kScaled, 0.20876827, 1},
};

// Feature 9 carries weight 0 in the networks that do not use it; it is
// skipped there, never multiplied.
const Network kBelow = {
    kBelowBeside,
    {{0.840730846f, 0.196777657f, -0.997004926f, 0.314202398f, -0.347551495f, -2.53784347f, -0.865099907f,
      0.469126463f, 1.96769094f, 4.1131568f, 0.0f, -1.3865757f, -1.97211206f, -1.28949547f, 1.56991589f,
      -0.668688715f, -3.25273395f, 2.89281201f, -0.480250776f},
     {-0.44240433f, 1.16464531f, -1.55820024f, -0.543432415f, 0.183804929f, -4.02540636f, -0.985446036f,
      2.15911126f, 5.74162245f, 7.90577888f, 0.0f, -1.44355559f, -3.80655861f, -3.37776661f, -0.14575386f,
      0.436226547f, -1.82560325f, 3.60241961f, 0.863941669f}},
    {{-1.365105, 0.08185265, 0.5082412}, {0.10026287, -0.07922159, -0.8455081}},
    5.7437497,
    4.5949998,
};

// With a scale of 1.25 and no offset both outputs stay within -1.25 and 1.25, so their difference
// cannot exceed 2.5.
const Network kAboveNet = {
    kAbove,
    {{0.580898643f, 0.17647329f, -0.0810398981f, -1.18436956f, 0.25698939f, -0.773692369f, -0.836375475f,
      -1.30723953f, -0.533976018f, -1.53223574f, -0.755010724f, -0.58333379f, -0.330622315f, -0.292836964f,
      -0.653261721f, -0.492715418f, -0.910163522f, -0.649997413f, -0.885555685f},
     {0.758641958f, -0.321686625f, -2.77392697f, -2.14784813f, 3.47543645f, 2.8852725f, 0.25302133f,
      -5.93462563f, -1.85841882f, -1.77471912f, -0.830311418f, 1.85841191f, 0.309231579f, 2.32222486f,
      0.00652026664f, -0.124459587f, 1.82192254f, -1.1254493f, -0.462565839f}},
    {{-0.9661579, 1.10521, -1.1551802}, {0.7425468, -0.88158834, 1.1551843}},
    1.25,
    0,
};

// Has the input table and output scaling of kBelow and differs from it in the weights alone.
const Network kBeside = {
    kBelowBeside,
    {{0.429047137f, -0.417961657f, -0.374726295f, -0.0362943411f, 0.0240974762f, -0.233522251f,
      0.00323926471f, -0.460910082f, -0.592469513f, -0.561011255f, 0.0f, -0.522747636f, 0.266690224f,
      0.0892341807f, 0.924876392f, -0.30241099f, 0.728280187f, 0.387266636f, -0.0930735767f},
     {-1.07583451f, 0.121937342f, 0.184102714f, -0.106375746f, 0.233058721f, 0.821038067f, 0.53498596f,
      0.76776135f, 0.519239843f, -0.513018429f, 0.0f, 0.539506614f, 0.631684721f, 0.01682082f, -42.9543304f,
      0.888571739f, 1.70424438f, -1.21168089f, 0.986564577f}},
    {{-1.928886, 0.041916553, -0.1287243}, {0.77584887, 0.10508382, 0.052241787}},
    5.7437497,
    4.5949998,
};

// Reads kLayNetFeatures values from x and writes both outputs; neither pointer is checked.
void Run(const Network& net, const float* x, float out[2]) {
  double h[2];
  for (int u = 0; u < 2; ++u) {
    double sum = net.hidden[u][0];
    for (int i = 0; i < kLayNetFeatures; ++i) {
      const InputScale& in = net.inputs[i];
      // Skipping is not the same as a weight of 0: an infinite or undefined value times 0 would
      // still spoil the sum.
      if (in.use == kUnused) continue;
      // The braces widen the feature before it is multiplied. Float arithmetic here would shift
      // the last digits of a score and could tip a close comparison between two pictures.
      const double s = in.use == kAsIs ? double{x[i]} : double{x[i]} * in.scale - in.offset;
      sum += double{net.hidden[u][i + 1]} * s;
    }
    // tanh limits each hidden unit to -1 .. 1, so one extreme feature can saturate a unit but not
    // run away with the result.
    h[u] = std::tanh(sum);
  }
  // Each output unit adds its constant to the two weighted hidden values and is squashed again
  // before the final scaling.
  const double o1 = std::tanh(net.output[0][0] + net.output[0][1] * h[0] + net.output[0][2] * h[1]);
  const double o2 = std::tanh(net.output[1][0] + net.output[1][1] * h[0] + net.output[1][2] * h[1]);
  // For a scale of 5.7437497 and an offset of 4.5949998 the result can lie between about -1.15 and
  // 10.34.
  out[0] = static_cast<float>(o1 * net.out0Scale + net.out0Offset);
  out[1] = static_cast<float>(o2 * 1.25);
}

}  // namespace

// NetCandidateTest uses this one for text whose centre is lower than the picture's, B for text
// above and C for text beside it.
void LayNetScoreA(const float* features, float out[2]) { Run(kBelow, features, out); }
void LayNetScoreB(const float* features, float out[2]) { Run(kAboveNet, features, out); }
void LayNetScoreC(const float* features, float out[2]) { Run(kBeside, features, out); }

}  // namespace tvk
