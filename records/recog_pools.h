// The memory class of recognition's pools of fixed-size records ("guess",
// "schunk", "comb", "estimate", "wordchunk" and the others).
#pragma once

#include <cstdint>

namespace tvk {

inline constexpr uint32_t kRecogPoolClass = 6;

}  // namespace tvk
