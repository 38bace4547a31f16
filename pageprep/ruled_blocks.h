// Ruled blocks of the zone map merge passes: horizontal-rule zones that
// enclose text are paired into one block zone; a block crossed by vertical
// rules between its cells becomes a table whose text zones are its cells
// (type 18, property 21 the block), and a block held by fewer vertical
// rules takes in the text zones inside it.
#pragma once

namespace tvk {

// 0, or the code of a failed join or store.
int RuledBlocksBuild();

}  // namespace tvk
