// The settings store: the one setting of the program (the port, "com") kept between runs in a
// machine-wide place, under a separate key per window variant so the variants never share it.
#pragma once

#include <cstdint>
#include <string>

// The key path of a key index: 0 Updater, 1 Upgrade, 2 Loader; any other index is 0.
const char* SettingsKeyPath(uint8_t keyIndex);

// The value, or the empty text when the key or value is missing, unreadable or not text. Each call
// opens, reads and closes; nothing is cached.
std::string ReadSetting(const std::string& name, uint8_t keyIndex);
// Creates the key and its parents when missing. A key that cannot be created or opened (e.g. no
// write access to the machine-wide store) skips the write without a message; a value that cannot
// be stored once the key is open throws std::runtime_error "Failed to set data for '<name>'".
void WriteSetting(const std::string& name, const std::string& value, uint8_t keyIndex);

// The port index a stored "com" text stands for: the C library's decimal conversion (leading
// blanks, optional sign, digits up to the first other character, 0 without digits) kept in 16 bits.
int16_t PortFromSetting(const std::string& text);
