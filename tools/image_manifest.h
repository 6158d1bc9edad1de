// The manifest that names, per slot of the region table, the firmware files of a carried image or
// a placeholder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Manifest lines, '#' starting a comment:
//   <row> <column> placeholder [no-eeprom]
//   <row> <column> image <chip code> <program and EEPROM HEX> <tail HEX> [plain]
// File names are relative to the manifest's folder.
struct ManifestEntry {
  std::string namedAt;  // "manifest:line", for messages about the files the line names
  uint8_t row;
  uint8_t column;
  bool placeholder;
  bool eeprom;  // placeholder: carries its one-byte EEPROM region with count 1
  uint8_t chipCode;
  std::string programHex;
  std::string tailHex;
  bool plain;
};

// Throws InputError naming the manifest line at fault.
std::vector<ManifestEntry> ReadManifest(const std::string& path);
