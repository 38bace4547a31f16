// The evaluation prose's first paragraphs, for the benchmarks that render
// a page of text.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace tvk::bench {

// The paragraphs of tools/eval/prose.txt up to chars characters.
inline std::vector<std::string> ProseParagraphs(size_t chars = 3000) {
  std::ifstream in(TVK_SOURCE_DIR "/tools/eval/prose.txt");
  std::vector<std::string> paragraphs;
  size_t taken = 0;
  for (std::string line; taken < chars && std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    taken += line.size() + 1;
    paragraphs.push_back(line);
  }
  return paragraphs;
}

}  // namespace tvk::bench
