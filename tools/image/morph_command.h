// tarvisk-image morph OP ELEMENT IN.pbm OUT.pbm: erosion, dilation, opening
// or closing of a page by a predefined structuring element or a brick.
//   OP       erode, dilate, open or close
//   ELEMENT  std:N (0..16), left:I and right:I (two-point, 0..30), line:N,
//            set:N (second set, 1..48), unit, plus, round4, round6, oval4x3,
//            oval3x4, diag-up, diag-down, or brick:WxH (solid W x H anchored
//            at (W / 2, H / 2), W and H 1..63)
#pragma once

#include <string>

#include "tvk/ipslib.h"

namespace tvk::image {

// Returns the exit code: 0, 1 on failure (message on stderr), 2 bad usage.
// ctx is unused: the raster layer runs on its own library context.
int MorphCommand(IpsContext* ctx, const std::string& op, const std::string& element, const std::string& in,
                 const std::string& out);

}  // namespace tvk::image
