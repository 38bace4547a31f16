// Character-set query table of the active set.
#include "lang/charset_queries.h"

#include <algorithm>

namespace tvk {

namespace {
CharQueryRow g_rows[kCharCodeCount];

const CharQueryRow* Row(int code) {
  return code >= 0 && code < kCharCodeCount && g_rows[code].active ? &g_rows[code] : nullptr;
}
}  // namespace

void CharQueryTableSet(const CharQueryRow* rows) { std::copy(rows, rows + kCharCodeCount, g_rows); }
bool CharIsActive(int code) { return Row(code) != nullptr; }
int CharClassTest(int code, uint32_t mask) {
  const CharQueryRow* r = Row(code);
  return r && (r->classFlags & mask) ? 1 : 0;
}
int CharExtraTest(int code, uint32_t mask) {
  const CharQueryRow* r = Row(code);
  return r && (r->extra & mask) ? 1 : 0;
}
int CharPartnerGet(int code) {
  const CharQueryRow* r = Row(code);
  return r ? r->partner : 0;
}

}  // namespace tvk
