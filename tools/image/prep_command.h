// The prep subcommand: page preparation's pipeline on one page, writing its
// pyramid levels and work masks as PBM files, so that each can be held
// against an independent tool.
//   prep [--dpi X[xY]] IN.pbm OUTDIR   writes OUTDIR/NAME.pbm for PageCopyL0,
//                                      PageSolidL0, AuxL1, PageCopyL2, PageSolidL2
//                                      (after the band pass), PageCopyL1 and
//                                      every mask (at the end); default 300 dpi
#pragma once

#include <string>

namespace tvk::image {

// Returns the exit code: 0, 1 on failure (message on stderr), 2 bad usage.
int PrepCommand(int argc, char** args);

}  // namespace tvk::image
