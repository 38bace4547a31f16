// The reader of section 'n' of a shape file: the two main networks, and in
// sections of version 100 or less the group and digit networks, the
// class-map network and the per-character networks with the table that
// maps character codes to them. Layers are kept in the padded layout of
// the signed-byte matrix product (rows and vectors in multiples of 8
// entries, 8-byte aligned), so the evaluation's row stride never depends
// on a flag that could change between loading and use.
//
// The section is read into a fresh table first; a second section 'n' is
// consumed whole and dropped, keeping the loader in step with the file.
#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "lang/charset.h"
#include "lang/lang_data.h"
#include "lang/lang_read.h"
#include "lang/neural_net.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

constexpr int kTwoByteCodes = 100;
constexpr int kLastMapVersion = 100;
constexpr int kGroupVersion = 2;
constexpr int kDigitVersion = 3;
constexpr int kKeepMarkers = 4;
constexpr int kPadding = 8;
constexpr int kMaxMappedNets = 255;

NetTables g_nets;

int32_t Padded(int32_t n) { return (n + kPadding - 1) / kPadding * kPadding; }

int NetLayerRead(const StreamCallbacks* in, NetLayer* l) {
  uint8_t head[3];
  if (!LangReadBytes(in, head, 3)) return kErrLanguageFile;
  l->index = head[0];
  l->inputCount = head[1];
  l->outputCount = head[2];
  if (l->inputCount == 0 || l->outputCount == 0) return kErrLanguageFile;
  l->padded = true;
  l->rowStride = Padded(l->inputCount);
  const size_t outs = static_cast<size_t>(Padded(l->outputCount));
  l->activations = static_cast<int32_t*>(LangCalloc(outs * sizeof(int32_t)));
  l->sums = static_cast<int32_t*>(LangCalloc(outs * sizeof(int32_t)));
  l->biases = static_cast<int8_t*>(LangCalloc(outs));
  l->weights = static_cast<int8_t*>(LangCalloc(outs * static_cast<size_t>(l->rowStride)));
  if (!l->activations || !l->sums || !l->biases || !l->weights) return kErrNoMemory;
  if (!LangReadBytes(in, l->biases, static_cast<size_t>(l->outputCount))) return kErrLanguageFile;
  for (int r = 0; r < l->outputCount; ++r)
    if (!LangReadBytes(in, l->weights + static_cast<size_t>(r) * l->rowStride,
                       static_cast<size_t>(l->inputCount)))
      return kErrLanguageFile;
  uint16_t scale;
  if (!LangReadU16(in, &scale)) return kErrLanguageFile;
  l->scale = scale;
  return 0;
}

int NetReadInto(const StreamCallbacks* in, NeuralNet* net, int flags) {
  uint8_t b0, layers, selector;
  if (!LangReadU8(in, &b0)) return kErrLanguageFile;
  const bool wideCodes = b0 >= kTwoByteCodes;
  layers = b0;
  if (wideCodes && !LangReadU8(in, &layers)) return kErrLanguageFile;
  if (!LangReadU8(in, &selector)) return kErrLanguageFile;
  if (layers < 1 || layers > kNetMaxLayers) return kErrLanguageFile;
  net->layerCount = layers;
  net->selector = selector;
  for (int i = 0; i < layers; ++i)
    if (int r = NetLayerRead(in, &net->layers[i]); r != 0) return r;
  const NetLayer& last = net->layers[layers - 1];
  net->inputCount = net->layers[0].inputCount;
  net->outputCount = last.outputCount;
  net->output = last.activations;
  net->classCodes = static_cast<uint16_t*>(LangCalloc(net->outputCount * sizeof(uint16_t)));
  if (!net->classCodes) return kErrNoMemory;
  for (int i = 0; i < net->outputCount; ++i) {
    uint16_t code;
    uint8_t narrow;
    if (wideCodes ? !LangReadU16(in, &code) : !LangReadU8(in, &narrow)) return kErrLanguageFile;
    if (!wideCodes) code = narrow;
    if (!(flags & kKeepMarkers)) code &= static_cast<uint16_t>(~kNetMarker);
    net->classCodes[i] = code;
  }
  return 0;
}

// One network into *out: 0, -320 or -130; nothing is kept on a failure.
int NetRead(const StreamCallbacks* in, NeuralNet** out, int flags) {
  auto* net = static_cast<NeuralNet*>(LangCalloc(sizeof(NeuralNet)));
  if (!net) return kErrNoMemory;
  if (int r = NetReadInto(in, net, flags); r != 0) {
    NetFree(net);
    return r;
  }
  *out = net;
  return 0;
}

// A network evaluated on the feature vector's input buffer (91 entries).
int NetReadFeatureNet(const StreamCallbacks* in, NeuralNet** out, int flags) {
  if (int r = NetRead(in, out, flags); r != 0) return r;
  return (*out)->inputCount == kNetFeatureCount ? 0 : kErrSectionT;
}

// The group network's class codes index the accent positions' scores.
int NetReadGroupNet(const StreamCallbacks* in, NeuralNet** out) {
  if (int r = NetReadFeatureNet(in, out, 0); r != 0) return r;
  for (int i = 0; i < (*out)->outputCount; ++i)
    if ((*out)->classCodes[i] >= kNetGroupPositions) return kErrLanguageFile;
  return 0;
}

// The marked class codes of network i enter the code-to-network map.
int NetMapCodes(NetTables& t, int i) {
  NeuralNet* net = t.charNets[i - 1];
  for (int k = 0; k < net->outputCount; ++k) {
    uint16_t& code = net->classCodes[k];
    if (!(code & kNetMarker)) continue;
    code &= static_cast<uint16_t>(~kNetMarker);
    if (code >= kCharCodes) return kErrLanguageFile;
    t.codeToNet[code] = static_cast<uint8_t>(i);
    if (t.firstMarkedCode[i - 1] == 0) t.firstMarkedCode[i - 1] = code;
  }
  return 0;
}

// The name and template-node links in front of a per-character network.
int NetLinkRead(const StreamCallbacks* in, NetTables& t, int i) {
  uint8_t n;
  if (!LangReadU8(in, &n)) return kErrLanguageFile;
  auto* name = static_cast<uint8_t*>(LangCalloc(n + 1u));
  if (!name) return kErrNoMemory;
  t.names[i - 1] = name;
  name[0] = n;
  uint8_t templateClass;
  uint16_t nodes;
  if (!LangReadBytes(in, name + 1, n) || !LangReadU8(in, &templateClass) || !LangReadU16(in, &nodes))
    return kErrLanguageFile;
  for (int k = 0; k < nodes; ++k) {
    uint16_t node;
    if (!LangReadU16(in, &node)) return kErrLanguageFile;
    // A link must name a template node that section 't' has loaded.
    if (node >= TemplateNodeCount(templateClass)) return kErrLanguageFile;
    TemplateNodeNetLink(templateClass, node, i);
  }
  return 0;
}

int CharNetsRead(const StreamCallbacks* in, NetTables& t, int count) {
  uint8_t flag;
  if (!LangReadU8(in, &flag)) return kErrLanguageFile;
  const bool named = flag != 0;
  if (!named && count > kMaxMappedNets) return kErrLanguageFile;
  t.charNetCount = count;
  t.charNets = static_cast<NeuralNet**>(LangCalloc(count * sizeof(NeuralNet*)));
  if (!t.charNets) return kErrNoMemory;
  if (named) {
    t.names = static_cast<uint8_t**>(LangCalloc(count * sizeof(uint8_t*)));
    if (!t.names) return kErrNoMemory;
  } else {
    t.codeToNet = static_cast<uint8_t*>(LangCalloc(kCharCodes));
    t.firstMarkedCode = static_cast<uint16_t*>(LangCalloc(count * sizeof(uint16_t)));
    if (!t.codeToNet || !t.firstMarkedCode) return kErrNoMemory;
  }
  for (int i = 1; i <= count; ++i) {
    if (i > 1 && !LangReadU8(in, &flag)) return kErrLanguageFile;
    // The first flag chose the table; a later one cannot change it.
    if ((flag != 0) != named) return kErrLanguageFile;
    if (named)
      if (int r = NetLinkRead(in, t, i); r != 0) return r;
    if (int r = NetReadFeatureNet(in, &t.charNets[i - 1], kKeepMarkers); r != 0) return r;
    if (!named)
      if (int r = NetMapCodes(t, i); r != 0) return r;
  }
  return 0;
}

int BuffersAlloc(NetTables& t, bool all) {
  if (t.main1) {
    // Both main networks are evaluated on this buffer.
    const int32_t inputs = std::max(t.main1->inputCount, t.main2->inputCount);
    t.mainInput = static_cast<int32_t*>(LangCalloc(Padded(inputs) * sizeof(int32_t)));
    if (!t.mainInput) return kErrNoMemory;
  }
  if (!all) return 0;
  t.netInput = static_cast<int32_t*>(LangCalloc(Padded(kNetFeatureCount) * sizeof(int32_t)));
  t.features = static_cast<uint8_t*>(LangCalloc(kNetFeatureCount));
  return t.netInput && t.features ? 0 : kErrNoMemory;
}

int NetTablesRead(const StreamCallbacks* in, NetTables& t) {
  uint16_t version, classMap = 0, charNets = 0;
  uint32_t unused;
  if (!LangReadU16(in, &version)) return kErrLanguageFile;
  if (version <= kLastMapVersion &&
      (!LangReadU32(in, &unused) || !LangReadU16(in, &classMap) || !LangReadU16(in, &charNets)))
    return kErrLanguageFile;
  if (int r = NetRead(in, &t.main1, 0); r != 0) return r;
  if (int r = NetRead(in, &t.main2, 0); r != 0) return r;
  if (version > kLastMapVersion) return BuffersAlloc(t, false);
  if (version >= kGroupVersion)
    if (int r = NetReadGroupNet(in, &t.group); r != 0) return r;
  if (version == kDigitVersion)
    if (int r = NetReadFeatureNet(in, &t.digit, 0); r != 0) return r;
  if (classMap != 0) {
    uint8_t spare;
    if (!LangReadU8(in, &spare)) return kErrLanguageFile;
    if (int r = NetReadFeatureNet(in, &t.classMap, 0); r != 0) return r;
  }
  if (charNets != 0)
    if (int r = CharNetsRead(in, t, charNets); r != 0) return r;
  return BuffersAlloc(t, true);
}

void NetTablesFree(NetTables& t) {
  NetFree(t.main1);
  NetFree(t.main2);
  MemFree(t.mainInput);
  NetFree(t.classMap);
  NetFree(t.group);
  NetFree(t.digit);
  for (int i = 0; i < t.charNetCount; ++i) {
    if (t.charNets) NetFree(t.charNets[i]);
    if (t.names) MemFree(t.names[i]);
  }
  MemFree(t.charNets);
  MemFree(t.names);
  MemFree(t.codeToNet);
  MemFree(t.firstMarkedCode);
  MemFree(t.features);
  MemFree(t.netInput);
  t = NetTables{};
}

}  // namespace

int NetSectionRead(const StreamCallbacks* in) {
  NetTables fresh{};
  const int r = NetTablesRead(in, fresh);
  // A second section is dropped whole; the networks a failed first one
  // read stay until the language data is unloaded.
  if (g_nets.main1) NetTablesFree(fresh);
  else g_nets = fresh;
  return r;
}

void NetsFree() { NetTablesFree(g_nets); }

const NetTables& NetTablesGet() { return g_nets; }

void NetFree(NeuralNet* net) {
  if (!net) return;
  for (NetLayer& l : net->layers) {
    MemFree(l.activations);
    MemFree(l.sums);
    MemFree(l.biases);
    MemFree(l.weights);
  }
  MemFree(net->classCodes);
  MemFree(net);
}

NeuralNet* NetForChar(int code, bool useClassMap, int* value) {
  if (useClassMap) {
    *value = 1;
    return g_nets.classMap;
  }
  if (!g_nets.codeToNet || code < 0 || code >= kCharCodes) return nullptr;
  const int i = g_nets.codeToNet[code];
  if (i == 0) return nullptr;
  *value = g_nets.firstMarkedCode[i - 1];
  return g_nets.charNets[i - 1];
}

}  // namespace tvk
