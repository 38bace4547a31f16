// The page values the classifiers read (resolution, small-text and minimum
// character heights, page height), set by text recognition for the
// current page.
#pragma once

#include "records/chunk.h"

namespace tvk {

PageValues& RecogPageValues();

}  // namespace tvk
