// The line-segment builder: recognition's own line finder for page parts
// not read through the block cursor. It pulls fragments zone by zone from
// the page fragment stream, gives rules to page preparation, pictures and
// blots to the held list and drops specks, cuts each zone into bands and
// filters their noise, groups what is left into line segments and hands
// every complete line to the raw-line builder.
#pragma once

#include "tvk/row_span.h"

namespace tvk {

// The next line, reading the page stream from the part (a SpanPart, fed by
// the supplier FragSourceSelect chose): 0 after a raw line was queued; -1
// when spans ran out twice in a row (or the supply check stopped); else a
// status: -4 zone finished, -5 and -7 as the stream gave them, -6 end of
// input or abort (then every later call), -8 part ended with more to follow.
int LineSegNextLine(void* part);
// True when the fragment may be text; otherwise it went to the rules, the
// held list or back to the pool.
bool FragAccept(Fragment* fragment);

}  // namespace tvk
