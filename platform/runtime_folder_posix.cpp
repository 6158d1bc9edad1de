// The runtime folder on POSIX systems: the session's folder, else a private one of this user's in
// the temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/runtime_folder.h"

namespace {

// A folder that no one but this user can have put there or changed: not a link, ours, and closed
// to everybody else.
bool IsPrivateFolder(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 0777) == S_IRWXU;
}

}  // namespace

std::string ChooseRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return runtime;
  std::string userRun = "/run/user/" + std::to_string(getuid());
  std::error_code error;
  if (std::filesystem::is_directory(userRun, error)) return userRun;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  return error ? "" : TemporaryRuntimeFolder(temporary.string());
}

std::string TemporaryRuntimeFolder(const std::string& temporary) {
  const std::string shared =
      (std::filesystem::path(temporary) / ("kestrel-" + std::to_string(getuid()))).string();
  mkdir(shared.c_str(), S_IRWXU);
  if (IsPrivateFolder(shared)) return shared;
  std::string fresh = shared + "-XXXXXX";
  return mkdtemp(fresh.data()) ? fresh : "";
}
