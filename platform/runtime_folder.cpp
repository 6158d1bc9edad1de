// The runtime folder chosen once per process: the lock, the port folder and the simulated device
// must all find the same folder, even a fresh one.
#include "platform/runtime_folder.h"

#include <optional>

namespace {

std::optional<std::string> ChosenRuntimeFolder;

}  // namespace

std::string RuntimeFolder() {
  if (!ChosenRuntimeFolder) ChosenRuntimeFolder = ChooseRuntimeFolder();
  return *ChosenRuntimeFolder;
}

void ResetRuntimeFolder() {
  ChosenRuntimeFolder.reset();
}
