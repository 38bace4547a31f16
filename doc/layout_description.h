// The layout-description reader: a text file of version "FA.11.0" that
// primes the formatting analysis with fonts, permanent fuzzy-average
// descriptors, paragraph descriptors, tab layouts, relations and page
// values, read from the document model's input stream (plyx_input.h).
// Every format error raises the fatal error 16 (23 for another version);
// what was read before it stays in the model.
#pragma once

#include <cstdint>

namespace tvk {

inline constexpr int kFaLineMax = 300;   // bytes of a line kept
inline constexpr int kFaKeyMax = 15;     // characters of a key
inline constexpr int kFaValuesMax = 51;  // integer values of a line
inline constexpr int kFaTokenMax = 15;   // characters of one integer

// One parsed line: its key, the number of values, the integers and, for
// "name", the text after '='.
struct FaLine {
  char key[kFaKeyMax + 1];
  int count;
  int64_t values[kFaValuesMax];
  char text[kFaLineMax + 1];
};

// Reads a layout description from the start of the input stream into the
// permanent lists and the page-level values.
void FaReadLayout();
// Starts the line reader afresh.
void FaLineReaderReset();
// The next line without its LF (and a CR before it), at most 300 bytes (a
// longer line loses its 301st byte, and the bytes after it start the next
// line); null at the end of the input, which also drops a last line
// without LF. The text lives until the next call.
const char* FaReadRawLine();
// The next line that is neither a comment ('#' first) nor empty or all
// spaces; null at the end of the input.
const char* FaNextLine();
// Splits a line into its key and values.
void FaParseLine(const char* line, FaLine* result);

}  // namespace tvk
