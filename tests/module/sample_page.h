// The bundled text page (samples/sample-page.pbm) handed to the host
// stand-in at 300 dpi, for module tests whose calls hand characters over.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/host_control.h"

namespace tvkmoduletest {

inline void HostSamplePage() {
  std::ifstream in(std::string(TVK_TEST_SOURCE_DIR) + "/samples/sample-page.pbm", std::ios::binary);
  std::string magic;
  int width = 0, rows = 0;
  in >> magic >> width >> rows;
  in.get();
  std::vector<uint8_t> bits(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(bits.size(), static_cast<size_t>((width + 7) / 8) * rows);
  tvkhost::AdoptPage(std::move(bits), width, rows, (width + 7) / 8, 300, 300);
}

}  // namespace tvkmoduletest
