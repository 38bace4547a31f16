// Record, argument and text-byte writers of PLYX text.
#include "doc/plyx_text.h"

#include <cstdio>

#include "core/prop_tables.h"
#include "doc/output_buffer.h"

namespace tvk {

namespace {

constexpr int kLineEndLf = 1;
constexpr int kLineEndCr = 2;

int g_lineEnd = 0;

// A type other than these three writes nothing, but PlyxPutRecord has already put out its ';', so
// the arguments after it keep their positions.
void PutArg(uint16_t type, int32_t value, const char* text) {
  switch (type) {
    case kArgString: PlyxPutArgString(text); break;
    case kArgInt: PlyxPutInt(value); break;
    case kArgChar: OutPutByte(static_cast<uint8_t>(value)); break;
    default: break;
  }
}

}  // namespace

// A null pointer fails the loop's first test and is written as an empty pair of quotes.
void PlyxPutArgString(const char* text) {
  OutPutByte('"');
  for (const char* p = text; p && *p; ++p) {
    if (*p == '"') OutPutByte('"');
    OutPutByte(static_cast<uint8_t>(*p));
  }
  OutPutByte('"');
}

// The longest value, -2147483648, takes 11 characters, so 16 bytes hold it without truncation and
// n counts bytes really present.
void PlyxPutInt(int32_t v) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(v));
  for (int i = 0; i < n; ++i) OutPutByte(static_cast<uint8_t>(digits[i]));
}

void PlyxPutRecord(uint8_t letter, const PlyxOut* args, int count) {
  OutPutByte('[');
  OutPutByte(letter);
  for (int i = 0; i < count; ++i) {
    OutPutByte(';');
    PutArg(args[i].type, args[i].value, args[i].text);
  }
  if (count > 0) OutPutByte(']');
}

void PlyxPutRecord(uint8_t letter, std::initializer_list<PlyxOut> args) {
  PlyxPutRecord(letter, args.begin(), static_cast<int>(args.size()));
}

void PlyxPutTextByte(uint8_t c) {
  if (c == '[') OutPutByte('[');
  OutPutByte(c);
}

void PlyxLineEndChoose() { g_lineEnd = SettingGet(kSettingLineEnds); }

// Each test drops one byte of the pair, so 0, the value before PlyxLineEndChoose has run, gives CR
// LF.
void PlyxLineEnd() {
  if (g_lineEnd != kLineEndLf) OutPutByte('\r');
  if (g_lineEnd != kLineEndCr) OutPutByte('\n');
}

// Integers 3 and 4 under letter 'q' give [q3;4] here, where PlyxPutRecord gives [q;3;4].
int PlyxPutInlineRecord(uint8_t letter, const PlyxArg* args, int count) {
  OutPutByte('[');
  OutPutByte(letter);
  for (int i = 0; i < count; ++i) {
    if (i > 0) OutPutByte(';');
    PutArg(args[i].type, args[i].value, args[i].text);
  }
  if (count > 0) OutPutByte(']');
  return letter == 'g' ? -2 : letter == 'Z' ? -3 : 0;
}

}  // namespace tvk
