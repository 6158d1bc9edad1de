// The settings store: the one setting of the program (the port, "com") kept between runs in a
// machine-wide place (or the user's own), one key per window variant so variants never share it.
#pragma once

#include <cstdint>
#include <string>

// The key path of a key index: 0 Updater, 1 Upgrade, 2 Loader; any other index is 0.
const char* SettingsKeyPath(uint8_t keyIndex);

// The value, or the empty text when the key or value is missing, unreadable or not text. A value
// in the user's own store comes before the machine-wide one. Each call opens, reads and closes;
// nothing is cached.
std::string ReadSetting(const std::string& name, uint8_t keyIndex);
// Creates the machine-wide key and its parents when missing. When that key cannot be created or
// opened (a user without write access to the machine-wide store), the value goes to the same key
// in the user's own store; when neither can be, the write is skipped without a message. A value
// that cannot be stored once a key is open throws std::runtime_error
// "Failed to set data for '<name>'".
void WriteSetting(const std::string& name, const std::string& value, uint8_t keyIndex);

// The port index a stored "com" text stands for: the C library's decimal conversion (leading
// blanks, optional sign, digits up to the first other character, 0 without digits) kept in 16 bits.
int16_t PortFromSetting(const std::string& text);
