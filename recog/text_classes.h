// Small routines shared by the word steps: the position class of a text
// (combined over its characters) and the reduction of a fraction.
#pragma once

namespace tvk {

// Bottom classes: 32 baseline, 64 descender, 128 above the baseline
// (undecided). Top classes: 1 cap height, 4 x-height, 8 and 16 others.
enum PositionClass : int {
  kTopCap = 1,
  kTopX = 4,
  kTopUndecided = 8,
  kBottomBase = 32,
  kBottomDescender = 64,
  kBottomUndecided = 128,
};

// The bottom class of a text: the first decided class; a baseline class
// gives way to any later decided one and a descender ends the walk. 128
// for an empty text.
int TextBottomClass(const char* text);
// The same over top classes: undecided 8, replaceable 4, ending 1.
int TextTopClass(const char* text);
// Euclid on absolute values; Gcd(a, 0) = |a|.
int Gcd(int a, int b);
// Divides both by their gcd when it is above 1.
void FracReduce(int* numerator, int* denominator);

}  // namespace tvk
