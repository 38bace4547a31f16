// Exported functions of the module (placeholder road: no recognition yet).
#include "module/tarvisk.h"

TARVISK_API int TarviskInit() { return 0; }
TARVISK_API int TarviskQuit() { return 0; }
TARVISK_API int TarviskRec(CImage*, HostLexicon, int32_t* stats, ProgressCallback, CharCallback,
                           uint8_t) {
  if (stats) stats[0] = 0;
  return 0;
}
