// The private port folder on POSIX systems. Its paths sit in fixed buffers, so that a signal
// handler can remove it with unlink and rmdir alone.
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "cli/port_folder.h"

namespace {

struct PortFolderState {
  char folder[PATH_MAX] = "";
  char link[PATH_MAX] = "";
};

PortFolderState state;

// Signals are held back while the folder is made and noted, so that an ending one never finds a
// folder it does not know.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous, nullptr); }

 private:
  sigset_t previous;
};

bool Fail(std::string& error, const std::string& what) {
  error = what;
  RemovePrivatePortFolder();
  return false;
}

}  // namespace

bool MakePrivatePortFolder(const std::string& device, std::string& error) {
  RemovePrivatePortFolder();
  std::error_code failure;
  const std::string pattern =
      (std::filesystem::temp_directory_path(failure) / "kestrel-cli-XXXXXX").string();
  const std::string link = pattern + "/com1";
  if (failure || link.size() >= sizeof state.link) {
    return Fail(error, "cannot make a port folder for " + device);
  }
  SignalsHeld held;
  memcpy(state.folder, pattern.c_str(), pattern.size() + 1);
  if (!mkdtemp(state.folder)) {
    state.folder[0] = '\0';
    return Fail(error, "cannot make a port folder for " + device);
  }
  memcpy(state.link, state.folder, pattern.size());
  memcpy(state.link + pattern.size(), "/com1", sizeof "/com1");
  if (symlink(device.c_str(), state.link) != 0) {
    const int cause = errno;
    return Fail(error, "cannot link " + device + ": " + std::generic_category().message(cause));
  }
  setenv("KESTREL_PORTS", state.folder, 1);
  return true;
}

void RemovePrivatePortFolder() {
  if (state.folder[0] == '\0') return;
  unlink(state.link);
  rmdir(state.folder);
  state.link[0] = '\0';
  state.folder[0] = '\0';
}
