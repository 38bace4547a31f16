// SHA-256 of a byte string as lower-case hexadecimal, for the manifest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvk::langgen {

std::string Sha256Hex(const std::vector<uint8_t>& data);

}  // namespace tvk::langgen
