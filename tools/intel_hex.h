// Reader of Intel HEX files (records 00 to 05, every checksum verified, ';' comments after the end)
// into data runs at HEX byte addresses with their lines; start addresses are checked and dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HexData {
  uint32_t address;
  std::vector<uint8_t> bytes;
  int line;
};

struct HexFile {
  std::string path;
  std::vector<HexData> data;
  int endLine;  // line of the end-of-file record
};

// Throws InputError naming the file and line of the first bad record, or, for a file that cannot be
// read, namedAt ("manifest:line") before the file's path.
HexFile ReadIntelHex(const std::string& path, const std::string& namedAt = "");
