// Where tarvisk finds the recognition module and its language data when the
// command line names none: beside the executable in the build tree
// (build/cli/tarvisk -> build/module/libtarvisk.so and build/data), else at
// the install locations fixed at configure time.
#pragma once

#include <string>

namespace tvkcli {

// The default module path and data directory; empty when neither location
// holds one.
std::string DefaultModulePath();
std::string DefaultDataDir();

}  // namespace tvkcli
