// Position classes of texts and fraction reduction.
#include "recog/text_classes.h"

#include <cstdlib>

#include "lang/lang_services.h"

namespace tvk {

namespace {

int TextClass(const char* text, int mask, int undecided, int replaceable, int ending) {
  int cls = undecided;
  for (const char* p = text; *p; ++p) {
    // The cast keeps bytes above 127 from turning negative where char is signed.
    const int b = CharPosGet(static_cast<uint8_t>(*p), mask);
    if (cls == undecided) {
      // An ending class stored here sticks, since no later character can replace it.
      cls = b;
    } else if (b == ending) {
      return ending;
    } else if (cls == replaceable && b != undecided) {
      cls = b;
    }
  }
  return cls;
}

}  // namespace

int TextBottomClass(const char* text) {
  return TextClass(text, kPosBottomMask, kPosBottomRaised, kPosBottomBaseline, kPosBottomDescender);
}

int TextTopClass(const char* text) {
  return TextClass(text, kPosTopMask, kPosTopBelowX, kPosTopX, kPosTopCap);
}

int Gcd(int a, int b) {
  a = std::abs(a);
  b = std::abs(b);
  while (b) {
    // When a is the smaller, the first pass just swaps them: 4, 6 becomes 6, 4, then 4, 2, then 2,
    // 0.
    const int r = a % b;
    a = b;
    b = r;
  }
  return a;
}

void FracReduce(int* numerator, int* denominator) {
  const int g = Gcd(*numerator, *denominator);
  // This also skips 0/0, whose gcd of 0 would divide by zero. Signs stay in place: -6/4 becomes
  // -3/2.
  if (g > 1) {
    *numerator /= g;
    *denominator /= g;
  }
}

}  // namespace tvk
