// The settings store on Windows: the registry's machine branch (HKEY_LOCAL_MACHINE), one key per
// window variant, each value a string (REG_SZ). A user who may not create the machine's key keeps
// the value under the same key of the user's own branch (HKEY_CURRENT_USER), which is read first.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "settings/settings_store_system.h"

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

HKEY Branch(SettingsScope scope) {
  return scope == SettingsScope::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

}  // namespace

// The A call hands the text over in the ANSI code page.
std::optional<std::string> SystemReadValue(SettingsScope scope, uint8_t keyIndex,
                                           const std::string& name) {
  Key key;
  if (RegOpenKeyExA(Branch(scope), KeyPath(keyIndex).c_str(), 0, KEY_READ, &key.handle) !=
      ERROR_SUCCESS) {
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

ValueWrite SystemStoreValue(SettingsScope scope, uint8_t keyIndex, const std::string& name,
                            const std::string& value) {
  Key key;
  if (RegCreateKeyExA(Branch(scope), KeyPath(keyIndex).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE, nullptr, &key.handle, nullptr) != ERROR_SUCCESS) {
    return ValueWrite::NoKey;
  }
  return RegSetValueExA(key.handle, name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS
             ? ValueWrite::Stored
             : ValueWrite::NotStored;
}

void SystemRemoveValue(SettingsScope scope, uint8_t keyIndex, const std::string& name) {
  Key key;
  if (RegOpenKeyExA(Branch(scope), KeyPath(keyIndex).c_str(), 0, KEY_SET_VALUE, &key.handle) ==
      ERROR_SUCCESS) {
    RegDeleteValueA(key.handle, name.c_str());
  }
}
