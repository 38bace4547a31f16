// Word lookup in the compiled English lexicon against a hash set of the
// same words: the same probes (listed words and one-letter mutations),
// each answered found or not.
#include <benchmark/benchmark.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/steps/engine_steps.h"
#include "core/streams.h"
#include "lang/lang_services.h"

namespace {

constexpr int kProbes = 4096;

struct LookupData {
  std::unordered_set<std::string> words;
  std::vector<std::string> probes;
};

bool LoadFile(int (*loader)(const tvk::StreamCallbacks*), const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  tvk::MemoryStream m;
  m.Setup(bytes.data(), bytes.size(), bytes.size(), 0);
  return loader(&m.Callbacks()) >= 0;
}

// Lower-case ASCII words of the American list; half the probes listed,
// half mutated in one letter.
const LookupData& Data() {
  static LookupData d = [] {
    LookupData data;
    std::ifstream in("/usr/share/dict/american-english");
    std::vector<std::string> list;
    for (std::string line; std::getline(in, line);) {
      bool plain = !line.empty();
      for (char c : line) plain = plain && std::islower(static_cast<unsigned char>(c));
      if (plain) list.push_back(line);
    }
    data.words.insert(list.begin(), list.end());
    std::mt19937 rng(24);
    for (int i = 0; i < kProbes && !list.empty(); ++i) {
      std::string w = list[rng() % list.size()];
      if (i % 2) w[rng() % w.size()] = static_cast<char>('a' + rng() % 26);
      data.probes.push_back(w);
    }
    return data;
  }();
  return d;
}

// An engine of its own with the English data, started for each run: other
// benchmarks start and stop engines between runs.
bool EngineWithEnglish() {
  tvk::EngineQuit();
  return tvk::EngineInit(0, nullptr) == 0 &&
         LoadFile(tvk::ShpFileLoad, std::string(TVK_BENCH_DATA) + "/latin1.shp") &&
         LoadFile(tvk::LngFileLoad, std::string(TVK_BENCH_DATA) + "/english.lng");
}

void BM_LexLookupTarvisk(benchmark::State& state) {
  const LookupData& d = Data();
  if (!EngineWithEnglish()) return state.SkipWithError("language data did not load");
  for (auto _ : state) {
    int found = 0;
    for (const std::string& w : d.probes) found += tvk::LexLookupString(0, w.c_str()) != 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.probes.size()));
  tvk::EngineQuit();
}

void BM_LexLookupUnorderedSet(benchmark::State& state) {
  const LookupData& d = Data();
  for (auto _ : state) {
    int found = 0;
    for (const std::string& w : d.probes) found += d.words.count(w) != 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.probes.size()));
}

BENCHMARK(BM_LexLookupTarvisk)->Name("lex_lookup/tarvisk");
BENCHMARK(BM_LexLookupUnorderedSet)->Name("lex_lookup/unordered_set");

}  // namespace
