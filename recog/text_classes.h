// Small routines shared by the word steps: the position class of a text
// (combined over its characters) and the reduction of a fraction.
#pragma once

#include "records/char_position_bits.h"

namespace tvk {

// The bottom class of a text (of the position word's classes): the first
// decided class; a baseline class gives way to any later decided one and a
// descender ends the walk. kPosBottomRaised (undecided here) for an empty
// text.
int TextBottomClass(const char* text);
// The same over top classes: undecided kPosTopBelowX, replaceable
// kPosTopX, ending kPosTopCap.
int TextTopClass(const char* text);
// Euclid on absolute values; Gcd(a, 0) = |a|.
int Gcd(int a, int b);
// Divides both by their gcd when it is above 1.
void FracReduce(int* numerator, int* denominator);

}  // namespace tvk
