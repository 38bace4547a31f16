// The column group pass of a zone: its gutter runs split into column
// pieces, each given a tab layout, the pieces made to agree with each other
// and with their relations, weak ones dropped and the lines of the
// survivors marked (line flag 4) as belonging to a column layout.
#pragma once

#include "doc/doc_model.h"
#include "doc/para_nodes.h"

namespace tvk {

inline constexpr uint16_t kPieceRebuilt = 0x1;  // split into one-line pieces or unified

void ParaGroupPass(DocZone* zone);
void PieceMakeTpd(PieceList* list);
// Moves the local pieces into the zone's list; false when the list refused one.
bool PieceAssignTpd(PieceList* local, DocZone* zone);
void PiecesAlignVote(PieceList* list);
void PiecesShareTpd(PieceList* list);
void RelationsUnifyPieces(PieceList* list);
void PiecesMergeTpds(PieceList* list);
void PiecesDropEmptyColumns(PieceList* list);

// Validation and line marking (piece_marks.cpp).
void PiecesMarkLines(PieceList* list, DocZone* zone);
// 0 drop, 1 keep, 2 demote (a label followed by running text).
int PieceTwoColumnCheck(const ColumnPiece& piece);
// Percent of the piece's white that lies between its columns; *most is
// the largest number of lines supporting one boundary.
int PieceGutterScore(const ColumnPiece& piece, int* most);
int LineNearBlock(const DocLine* line);
// Removes entry i from its relation and the list; with resplit the
// relation left holding pieces is rebuilt per layout.
void PieceRemoveAt(PieceList* list, int i, bool resplit);

}  // namespace tvk
