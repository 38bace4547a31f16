// ASCII85 encoding (the Adobe form, without delimiters).
#include "raster/ascii85.h"

namespace tvk {

// Turns each four input bytes into one big-endian number and writes its base-85 digits, most
// significant first.
int64_t Ascii85Encode(const uint8_t* input, char* output, int64_t length) {
  char* out = output;
  for (int64_t i = 0; i < length; i += 4) {
    const int64_t k = length - i < 4 ? length - i : 4;
    uint32_t group = 0;
    for (int64_t j = 0; j < 4; ++j) group = group << 8 | (j < k ? input[i + j] : 0u);
    if (group == 0 && k == 4) {
      *out++ = 'z';
      continue;
    }
    char digits[5];
    for (int j = 4; j >= 0; --j) {
      digits[j] = static_cast<char>('!' + group % 85);
      group /= 85;
    }
    // Padding stays out: a lone zero byte has k = 1 and gives "!!", not 'z'.
    for (int64_t j = 0; j <= k; ++j) *out++ = digits[j];
  }
  return out - output;
}

}  // namespace tvk
