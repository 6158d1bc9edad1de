// Key paths of the window variants, which of the two stores a value is read from and written to,
// and the reading of a stored port text.
#include "settings/settings_store.h"

#include <cstdlib>
#include <stdexcept>

#include "settings/settings_store_system.h"

namespace {

// One key per window variant, so an Updater and an Upgrade build on one machine keep their own
// port.
constexpr const char* KeyPaths[] = {
    "Software\\Palvex\\Kestrel\\",
    "Software\\Dravik\\Upgrade\\",
    "Software\\Velloro\\Loader\\",
};

}  // namespace

const char* SettingsKeyPath(uint8_t keyIndex) {
  return keyIndex < std::size(KeyPaths) ? KeyPaths[keyIndex] : KeyPaths[0];
}

std::string ReadSetting(const std::string& name, uint8_t keyIndex) {
  if (auto value = SystemReadValue(SettingsScope::User, keyIndex, name)) return *value;
  return SystemReadValue(SettingsScope::Machine, keyIndex, name).value_or("");
}

void WriteSetting(const std::string& name, const std::string& value, uint8_t keyIndex) {
  ValueWrite written = SystemStoreValue(SettingsScope::Machine, keyIndex, name, value);
  if (written == ValueWrite::Stored) {
    // A value the user kept while the machine's key was closed to them would hide this one.
    SystemRemoveValue(SettingsScope::User, keyIndex, name);
    return;
  }
  if (written == ValueWrite::NoKey) {
    written = SystemStoreValue(SettingsScope::User, keyIndex, name, value);
  }
  if (written == ValueWrite::NotStored) {
    throw std::runtime_error("Failed to set data for '" + name + "'");
  }
}

int16_t PortFromSetting(const std::string& text) {
  // The same narrowing as atoi followed by a store into a 16-bit value: the low 16 bits survive.
  long number = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int16_t>(static_cast<int>(number));
}
