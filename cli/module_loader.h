// The recognition module as the command-line host loads it: dlopen of
// libtarvisk.so and its three exported functions. Unloading (the destructor)
// runs dlclose, which lets the module stop its engine on unload.
#pragma once

#include <string>

#include "module/tarvisk.h"

namespace tvkcli {

class Module {
 public:
  Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module();

  // Loads the module at path; false with a reason when it cannot be loaded
  // or lacks one of the exported functions.
  bool Load(const std::string& path, std::string& error);

  decltype(&TarviskInit) init = nullptr;
  decltype(&TarviskQuit) quit = nullptr;
  decltype(&TarviskRec) rec = nullptr;

 private:
  void* handle_ = nullptr;
};

}  // namespace tvkcli
