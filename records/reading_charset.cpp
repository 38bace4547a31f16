// The installed character-set view of the reading operations.
#include "records/reading_charset.h"

namespace tvk {

namespace {

const uint8_t* NoPresence() { return nullptr; }
bool NoPieces(int) { return false; }

ReadingCharset g_view{NoPresence, NoPieces};

}  // namespace

void ReadingCharsetSet(const ReadingCharset& view) {
  g_view.presence = view.presence ? view.presence : NoPresence;
  g_view.severalPieces = view.severalPieces ? view.severalPieces : NoPieces;
}

const ReadingCharset& ReadingCharsetGet() { return g_view; }

}  // namespace tvk
