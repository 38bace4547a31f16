// dlopen-based loading of the recognition module.
#include "cli/module_loader.h"

#include <dlfcn.h>

namespace tvkcli {

// Opens the shared library and resolves its three entry points into the public function pointers,
// which are usable only while the object lives, since its destruction closes the library.
Module::~Module() {
  if (handle_) dlclose(handle_);
}

bool Module::Load(const std::string& path, std::string& error) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error = why ? why : "cannot load " + path;
    return false;
  }
  init = reinterpret_cast<decltype(init)>(dlsym(handle_, "TarviskInit"));
  quit = reinterpret_cast<decltype(quit)>(dlsym(handle_, "TarviskQuit"));
  rec = reinterpret_cast<decltype(rec)>(dlsym(handle_, "TarviskRec"));
  // A library lacking an entry point stays open until the destructor closes it.
  if (!init || !quit || !rec) {
    error = path + ": not a recognition module (TarviskInit, TarviskQuit or TarviskRec missing)";
    return false;
  }
  return true;
}

}  // namespace tvkcli
