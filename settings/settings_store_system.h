// The operating system's side of the settings store: one value of a key read, stored or removed in
// the machine-wide store or in the user's own. One file per platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class SettingsScope { Machine, User };

enum class ValueWrite {
  Stored,
  NoKey,      // the key can be neither opened nor created for writing (no write access)
  NotStored,  // the key is open but the value could not be stored; the one stored before stays
};

// Nothing when the store holds no such key or value; the empty text for a value that is not text
// (read as port 0 rather than ending start-up).
std::optional<std::string> SystemReadValue(SettingsScope scope, uint8_t keyIndex,
                                           const std::string& name);
// Creates the key and its parents when missing.
ValueWrite SystemStoreValue(SettingsScope scope, uint8_t keyIndex, const std::string& name,
                            const std::string& value);
// Does nothing when there is no such value.
void SystemRemoveValue(SettingsScope scope, uint8_t keyIndex, const std::string& name);
