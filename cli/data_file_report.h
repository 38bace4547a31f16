// What the command line says about a data file the module could not use.
#pragma once

#include <string>

#include "host/host_control.h"

namespace tvkcli {

// One line naming the file in the data directory dir, why it failed and what
// that means for the page: a shape file leaves nothing to recognise with, a
// language file's language is not used.
std::string DataFileProblem(const std::string& dir, const tvkhost::DataFileFailure& failure);

}  // namespace tvkcli
