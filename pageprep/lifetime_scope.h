// Makes a lifetime level's pool current for a scope: page preparation keeps
// its page-long data (label map, run lists, inverted-areas and page masks)
// in the permanent pool and its work bitmaps in the call pool, and frees
// each with its own pool current.
#pragma once

#include "core/lifetime_pools.h"

namespace tvk {

class LifetimeScope {
 public:
  explicit LifetimeScope(int level) { PPSelectLifetime(level, &previous_); }
  ~LifetimeScope() { PPSetCurrent(previous_); }
  LifetimeScope(const LifetimeScope&) = delete;
  LifetimeScope& operator=(const LifetimeScope&) = delete;

 private:
  int previous_ = 0;
};

}  // namespace tvk
