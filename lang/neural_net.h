// The records of the shape file's neural networks (section 'n'): layers of
// signed 8-bit weights with one scale per layer, and the module's table of
// loaded networks. The evaluation works on these records; the reader is in
// net_section.cpp.
#pragma once

#include <cstdint>

namespace tvk {

inline constexpr int kNetMaxLayers = 2;
inline constexpr int kNetFeatureCount = 91;
inline constexpr int kNetMarker = 0x8000;      // class-code marker of per-character nets
inline constexpr int kNetGroupPositions = 18;  // scores of the group network's class codes

struct NetLayer {
  int32_t index;       // from the file, not consulted
  int32_t inputCount;  // 1..255
  int32_t outputCount;
  int32_t* activations;  // outputCount entries (padded: a multiple of 8)
  int32_t* sums;
  int8_t* biases;
  int8_t* weights;    // outputCount rows of rowStride bytes
  int32_t rowStride;  // inputCount, or a multiple of 8 in the padded layout
  int32_t scale;      // u16
  bool padded;        // the matrix-product layout of the MMX path
};

struct NeuralNet {
  int32_t layerCount;
  int32_t inputCount;
  int32_t outputCount;
  int32_t selector;      // input-encoding selector
  uint16_t* classCodes;  // outputCount entries
  int32_t* output;       // the last layer's activations
  NetLayer layers[kNetMaxLayers];
};

// The loaded networks, owned by the language data.
struct NetTables {
  NeuralNet* main1;
  NeuralNet* main2;
  NeuralNet* group;
  NeuralNet* digit;
  NeuralNet* classMap;
  int32_t charNetCount;
  NeuralNet** charNets;       // charNetCount entries (network i at [i - 1])
  uint8_t* codeToNet;         // 277 entries, 0 = none; null with names
  uint16_t* firstMarkedCode;  // per network; null with names
  uint8_t** names;            // per network: length byte, then the name
  int32_t* mainInput;         // one entry per input of the wider main network
  uint8_t* features;          // 91 bytes
  int32_t* netInput;          // 91 entries (96 padded)
};

// The module's networks; every slot null before section 'n' is read.
const NetTables& NetTablesGet();

// Frees a network with every array it points at (null: nothing).
void NetFree(NeuralNet* net);

// The network answering for character code `code`: with useClassMap the
// class-map network (value 1); otherwise the code's per-character network
// (value = its first marked class code), or null for codes outside 0..276,
// unmapped codes and sections without a code-to-network map.
NeuralNet* NetForChar(int code, bool useClassMap, int* value);

}  // namespace tvk
