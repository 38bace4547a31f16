// A component set freed when its holder goes out of scope, with its
// components as an array in list order.
#pragma once

#include <vector>

#include "pageprep/box_chains.h"
#include "raster/ccr.h"

namespace tvk {

struct OwnedComponents {
  CcrSet* set = nullptr;
  explicit OwnedComponents(CcrSet* s) : set(s) {}
  ~OwnedComponents() { CcrFree(set); }
  OwnedComponents(const OwnedComponents&) = delete;
  OwnedComponents& operator=(const OwnedComponents&) = delete;
  std::vector<CcrComponent*> List() const {
    std::vector<CcrComponent*> v(set ? set->count : 0);
    v.resize(set ? CcrCollect(set, v.data()) : 0);
    return v;
  }
};

}  // namespace tvk
