// Band objects.
#include "layout/lay_band.h"

namespace tvk {

LayBand::LayBand(LayAnalyzer* analyser, LayElementStore* store, LayPageStats* stats, int32_t index)
    : analyser_(analyser), store_(store), stats_(stats), index_(index) {}

}  // namespace tvk
