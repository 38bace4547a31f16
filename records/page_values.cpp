// The current page's values.
#include "records/page_values.h"

namespace tvk {

PageValues& RecogPageValues() {
  static PageValues values;
  return values;
}

}  // namespace tvk
