// Data-file failures reported by the module, worded for the user: the file's
// path, whether it is missing, unreadable, malformed or of another code page,
// and what the page loses by it.
#include "cli/data_file_report.h"

#include <sys/stat.h>

#include "tvk/defines.h"

namespace tvkcli {

std::string DataFileProblem(const std::string& dir, const tvkhost::DataFileFailure& failure) {
  const std::string path = (dir.empty() || dir.back() == '/' ? dir : dir + "/") + failure.name;
  const bool shape = path.size() >= 4 && path.compare(path.size() - 4, 4, ".shp") == 0;
  std::string reason;
  struct stat st {};
  if (failure.code == tvk::kErrNoLanguageData)
    reason = stat(path.c_str(), &st) != 0 ? "missing from the language data directory" : "cannot be read";
  else if (failure.code == tvk::kErrCodePage) reason = "made for another code page than the shape file";
  else
    reason = std::string(shape ? "malformed shape file" : "malformed language file") + " (status " +
             std::to_string(failure.code) + ")";
  return path + ": " + reason +
         (shape ? "; nothing can be recognised with the chosen languages" : "; its language is not used");
}

}  // namespace tvkcli
