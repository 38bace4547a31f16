// Section 'q' of a language file: 23 fields of 16 ASCII bytes, each a
// decimal number. The low bytes of fields 0..5 are the language's decimal
// and label separators and its four quotation marks; field 7 switches the
// comma rule. The last language file read sets them for the engine.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "lang/lang_data.h"
#include "lang/lang_read.h"
#include "lang/lang_services.h"
#include "tvk/defines.h"

namespace tvk {

namespace {

constexpr int kFieldBytes = 16;

int32_t g_fields[kQFields];
uint8_t g_specialChars[kLangSpecialChars];

}  // namespace

int QSectionRead(const StreamCallbacks* in) {
  int32_t fields[kQFields];
  for (int32_t& f : fields) {
    char text[kFieldBytes + 1] = {};
    if (!LangReadBytes(in, text, kFieldBytes)) return kErrLanguageFile;
    f = static_cast<int32_t>(std::strtol(text, nullptr, 10));
  }
  for (int i = 0; i < kQFields; ++i) g_fields[i] = fields[i];
  for (int i = 0; i < kLangSpecialChars; ++i) g_specialChars[i] = static_cast<uint8_t>(fields[i]);
  return 0;
}

QFields QFieldsSave() {
  QFields saved;
  std::copy(std::begin(g_fields), std::end(g_fields), saved.fields);
  std::copy(std::begin(g_specialChars), std::end(g_specialChars), saved.specialChars);
  return saved;
}

void QFieldsRestore(const QFields& saved) {
  std::copy(std::begin(saved.fields), std::end(saved.fields), g_fields);
  std::copy(std::begin(saved.specialChars), std::end(saved.specialChars), g_specialChars);
}

int32_t QFieldGet(int index) { return index >= 0 && index < kQFields ? g_fields[index] : 0; }

int LangSpecialChar(int index) { return index >= 0 && index < kLangSpecialChars ? g_specialChars[index] : 0; }

}  // namespace tvk
