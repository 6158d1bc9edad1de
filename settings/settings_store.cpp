// Key paths of the window variants and the reading of a stored port text.
#include "settings/settings_store.h"

#include <cstdlib>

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

int16_t PortFromSetting(const std::string& text) {
  // The same narrowing as atoi followed by a store into a 16-bit value: the low 16 bits survive.
  long number = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int16_t>(static_cast<int>(number));
}
