// The records database's place in the user's data folder (XDG base directories).
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "records/recorder.h"

namespace records {

namespace {

bool MakeFolder(const std::string& path) {
  for (size_t slash = 1; slash != std::string::npos;) {
    slash = path.find('/', slash + 1);
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::string DefaultDatabasePath() {
  std::string folder;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
    folder = std::string(data) + "/kestrel";
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    folder = std::string(home) + "/.local/share/kestrel";
  } else {
    return "";
  }
  return MakeFolder(folder) ? folder + "/records.db" : "";
}

}  // namespace records
