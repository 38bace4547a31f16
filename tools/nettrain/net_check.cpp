// tvk-netcheck NETWORK VECTORS: runs the engine's own forward pass on a
// network written in section 'n' network format and on input vectors (a
// text file, one vector of whitespace-separated integers a line), through
// the MMX path and the plain loop. Prints, per vector and layer, a line
// "L<layer> <sums...> | <activations...>". Exit 0; 1 when the two paths
// differ on any vector; 2 on unusable arguments, files or networks.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/steps/engine_steps.h"
#include "core/streams.h"
#include "lang/lang_data.h"
#include "lang/net_forward.h"
#include "lang/neural_net.h"

namespace {

constexpr uint16_t kMainOnlyVersion = 101;

// A section holding the network as both main networks, the one slot that
// takes any input count.
std::vector<uint8_t> MainSection(const std::vector<uint8_t>& net) {
  std::vector<uint8_t> s = {kMainOnlyVersion >> 8, kMainOnlyVersion & 0xFF};
  s.insert(s.end(), net.begin(), net.end());
  s.insert(s.end(), net.begin(), net.end());
  return s;
}

bool SameResults(const tvk::NeuralNet& net, const std::vector<std::vector<int32_t>>& first) {
  for (int l = 0; l < net.layerCount; ++l) {
    const tvk::NetLayer& L = net.layers[l];
    for (int o = 0; o < L.outputCount; ++o)
      if (first[l][2 * o] != L.sums[o] || first[l][2 * o + 1] != L.activations[o]) return false;
  }
  return true;
}

std::vector<std::vector<int32_t>> Results(const tvk::NeuralNet& net) {
  std::vector<std::vector<int32_t>> r(net.layerCount);
  for (int l = 0; l < net.layerCount; ++l)
    for (int o = 0; o < net.layers[l].outputCount; ++o) {
      r[l].push_back(net.layers[l].sums[o]);
      r[l].push_back(net.layers[l].activations[o]);
    }
  return r;
}

void Print(const tvk::NeuralNet& net) {
  for (int l = 0; l < net.layerCount; ++l) {
    const tvk::NetLayer& L = net.layers[l];
    std::printf("L%d", l);
    for (int o = 0; o < L.outputCount; ++o) std::printf(" %d", L.sums[o]);
    std::printf(" |");
    for (int o = 0; o < L.outputCount; ++o) std::printf(" %d", L.activations[o]);
    std::printf("\n");
  }
}

int Run(tvk::NeuralNet* net, std::ifstream& vectors) {
  int status = 0;
  std::string line;
  for (int n = 1; std::getline(vectors, line); ++n) {
    std::istringstream fields(line);
    std::vector<int32_t> x{std::istream_iterator<int32_t>(fields), std::istream_iterator<int32_t>()};
    if (static_cast<int>(x.size()) != net->inputCount) {
      std::fprintf(stderr, "tvk-netcheck: vector %d has %zu entries, the network %d inputs\n", n, x.size(),
                   net->inputCount);
      return 2;
    }
    if (tvk::NetForward(x.data(), net, false) != 0) {
      std::fprintf(stderr, "tvk-netcheck: the network's layer sizes do not chain\n");
      return 2;
    }
    const auto plain = Results(*net);
    tvk::NetForward(x.data(), net, true);
    if (!SameResults(*net, plain)) {
      std::fprintf(stderr, "tvk-netcheck: vector %d: the MMX path differs from the plain loop\n", n);
      status = 1;
    }
    Print(*net);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tvk-netcheck NETWORK VECTORS\n");
    return 2;
  }
  std::ifstream netFile(argv[1], std::ios::binary), vectors(argv[2]);
  if (!netFile || !vectors) {
    std::fprintf(stderr, "tvk-netcheck: cannot open %s\n", !netFile ? argv[1] : argv[2]);
    return 2;
  }
  const std::vector<uint8_t> net{std::istreambuf_iterator<char>(netFile), std::istreambuf_iterator<char>()};
  if (tvk::EngineInit(0, nullptr) != 0) return 2;
  std::vector<uint8_t> section = MainSection(net);
  tvk::MemoryStream stream;
  stream.Setup(section.data(), section.size(), section.size(), 0);
  int status = 2;
  if (int r = tvk::NetSectionRead(&stream.Callbacks()); r != 0)
    std::fprintf(stderr, "tvk-netcheck: the network is refused (%d)\n", r);
  else status = Run(tvk::NetTablesGet().main1, vectors);
  tvk::NetsFree();
  tvk::EngineQuit();
  return status;
}
