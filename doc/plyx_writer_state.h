// State shared by the two halves of the format 1/4 PLYX writer: the page
// and zone part and the line part. Set up anew by every write.
#pragma once

#include <cstdint>

#include "doc/doc_model.h"
#include "doc/para_nodes.h"

namespace tvk {

struct PlyxWriterState {
  bool format4;
  DocPage* page;
  DocZone* zone;
  // Record switches, read when the page record is written.
  int32_t wordValues, confidences, wordBoxes, charBoxes, pixelUnits, confUpper, confLower, mSwitch;
  int32_t rewriteLines;  // kSettingRewriteLines
  // Zone state.
  bool firstLine;
  const FontChange* fontCursor;
  bool modeRegionOpen;  // 'R' with 1 was written
  int32_t prevBaseline, prevSpacing;
  // Underline state.
  bool underlineOn, suspended, carried;
  // Line state.
  bool mask, attrWritten, suppressNextGap;
  // Held punctuation of an underlined run: position, or -1.
  int32_t held;
  // Column pieces: the piece of the line, the last tab stop number
  // written, the spaces owed after the last tab cell, and a 'U' opened for
  // an underscore leader that closes at the next character.
  const ColumnPiece* piece;
  int32_t lineKind;  // 1 left-aligned paragraph, 2 other paragraph, 3 column piece
  int32_t lastTab, owedSpaces;
  bool leaderUnderline;
  int32_t lastHalfLines;
};

PlyxWriterState& PlyxWriter();
// Records of the page level, shared with the format-3 writer (which sets
// the state's page first): the record switches; 'p' with its third
// argument; 't' and 'x' (index -1: the zone's or area's own order); 'r'
// for every rule; 'f' for font 0 and every defined font.
void PlyxReadSwitches();
void PlyxPutPageRecord(int third);
void PlyxWriteZoneRecord(DocZone& z, int index);
void PlyxWriteAreaRecord(const DocArea& a, int index);
void PlyxWriteRules();
void PlyxWriteFonts();
// The zone's 'O' record: code page and languages.
void PlyxWriteLanguages(const DocZone& z);
// One character with its 'q' and 'Y' records (masked or unreadable: 'E').
void PlyxPutChar(const DocChar& c);
// One inline marker record.
void PlyxPutMarker(const InlineMarker* m);
// Writes one line's start record, runs, gaps and markers; a line of a
// column piece (kind 3) writes its gaps at the piece's tab stops.
void PlyxWriteLineB(DocLine* line, const ColumnPiece* piece, int referenceLeft, int kind);
// The 'V' record before a paragraph when the half-line count changes.
void ParaSpacingRecord(const DocLine* first);

}  // namespace tvk
