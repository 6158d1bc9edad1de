// The settings store on Windows: the registry's machine branch (HKEY_LOCAL_MACHINE), one key per
// window variant, each value a string (REG_SZ). A user who may not create the machine's key keeps
// the value under the same key of the user's own branch (HKEY_CURRENT_USER), which is read first.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/settings_store.h"

namespace {

// An open registry key, closed when it goes out of scope.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (handle) RegCloseKey(handle);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  HKEY handle = nullptr;
};

// The key paths end in a separator; the registry names the key the same without it.
std::string KeyPath(uint8_t keyIndex) {
  std::string path = SettingsKeyPath(keyIndex);
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

bool IsText(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ;
}

// Nothing when the branch holds no such key or value; the empty text for a value that is not text
// (read as port 0 rather than ending start-up). The A call hands the text over in the ANSI code
// page.
std::optional<std::string> ReadFromBranch(HKEY branch, uint8_t keyIndex, const std::string& name) {
  Key key;
  if (RegOpenKeyExA(branch, KeyPath(keyIndex).c_str(), 0, KEY_READ, &key.handle) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  for (;;) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG result = RegQueryValueExA(key.handle, name.c_str(), nullptr, &type, nullptr, &size);
    if (result == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (result != ERROR_SUCCESS || !IsText(type)) return "";
    // One byte more than the value keeps a text stored without its terminator terminated.
    std::vector<char> text(size + 1, '\0');
    result = RegQueryValueExA(key.handle, name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(text.data()), &size);
    // The value grew between the two calls: read it again at its new size.
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS || !IsText(type)) return "";
    return std::string(text.data());
  }
}

// False when the key can be neither opened nor created for writing (no write access); a value
// that cannot be stored once the key is open is an error for the caller.
bool StoreInBranch(HKEY branch, uint8_t keyIndex, const std::string& name,
                   const std::string& value) {
  Key key;
  if (RegCreateKeyExA(branch, KeyPath(keyIndex).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE, nullptr, &key.handle, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  if (RegSetValueExA(key.handle, name.c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS) {
    throw std::runtime_error("Failed to set data for '" + name + "'");
  }
  return true;
}

// Removes a value the user kept while the machine's key was closed to them.
void RetireUserValue(uint8_t keyIndex, const std::string& name) {
  Key key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(keyIndex).c_str(), 0, KEY_SET_VALUE, &key.handle) ==
      ERROR_SUCCESS) {
    RegDeleteValueA(key.handle, name.c_str());
  }
}

}  // namespace

std::string ReadSetting(const std::string& name, uint8_t keyIndex) {
  if (auto value = ReadFromBranch(HKEY_CURRENT_USER, keyIndex, name)) return *value;
  return ReadFromBranch(HKEY_LOCAL_MACHINE, keyIndex, name).value_or("");
}

void WriteSetting(const std::string& name, const std::string& value, uint8_t keyIndex) {
  if (StoreInBranch(HKEY_LOCAL_MACHINE, keyIndex, name, value)) {
    // A value the user kept while the machine's key was closed to them would hide this one.
    RetireUserValue(keyIndex, name);
    return;
  }
  StoreInBranch(HKEY_CURRENT_USER, keyIndex, name, value);
}
