// The runtime folder on Windows: a folder of the user's local application data, else a folder of
// this user's in the user's temporary folder.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <random>

#include "platform/runtime_folder.h"

namespace {

// A real folder, not a link or junction that could lead somewhere another user chose.
bool IsPlainFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string EnvironmentValue(const char* name) {
  char value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : "";
}

std::string UserName() {
  char name[256];
  DWORD length = sizeof name;
  return GetUserNameA(name, &length) && length > 1 ? std::string(name, length - 1) : "user";
}

}  // namespace

std::string ChooseRuntimeFolder() {
  const std::string local = EnvironmentValue("LOCALAPPDATA");
  if (!local.empty() && IsPlainFolder(local)) {
    const std::string folder = local + "\\Kestrel";
    CreateDirectoryA(folder.c_str(), nullptr);
    if (IsPlainFolder(folder)) return folder;
  }
  char temporary[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof temporary, temporary);
  if (length == 0 || length >= sizeof temporary) return "";
  std::string path(temporary, length);
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return TemporaryRuntimeFolder(path);
}

std::string TemporaryRuntimeFolder(const std::string& temporary) {
  const std::string shared = temporary + "\\kestrel-" + UserName();
  CreateDirectoryA(shared.c_str(), nullptr);
  if (IsPlainFolder(shared)) return shared;
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string fresh = shared + "-" + std::to_string(random() % 1000000);
    if (CreateDirectoryA(fresh.c_str(), nullptr)) return fresh;
  }
  return "";
}
