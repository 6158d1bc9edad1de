// The COMn texts of ports, the same on every platform.
#include "serial/port_names.h"

#include <cctype>
#include <cstring>

#include "serial/port_table.h"

namespace {

constexpr const char* ComPrefix = "COM";
constexpr size_t ComPrefixLength = 3;

bool IsPrefixLetter(char c) {
  return c != '\0' && std::strchr("COMcom", c) != nullptr;
}

bool SameLetter(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

}  // namespace

PortNameParts ReadPortName(const std::string& name) {
  PortNameParts parts;
  while (parts.prefixLength < name.size() && IsPrefixLetter(name[parts.prefixLength])) {
    ++parts.prefixLength;
  }
  const size_t start = parts.prefixLength;
  while (start + parts.pieceLength < name.size() &&
         !IsPrefixLetter(name[start + parts.pieceLength])) {
    ++parts.pieceLength;
  }
  for (; parts.digits < parts.pieceLength &&
         std::isdigit(static_cast<unsigned char>(name[start + parts.digits]));
       ++parts.digits) {
    const auto digit = static_cast<uint32_t>(name[start + parts.digits] - '0');
    parts.overflowed = parts.overflowed || parts.number > (UINT32_MAX - digit) / 10;
    parts.number = parts.number * 10 + digit;
  }
  return parts;
}

int32_t PortIndexFromName(const std::string& name) {
  const PortNameParts parts = ReadPortName(name);
  const bool exact = parts.prefixLength == ComPrefixLength && HasComPrefix(name) &&
                     parts.digits > 0 && parts.digits == parts.pieceLength &&
                     parts.prefixLength + parts.pieceLength == name.size() && !parts.overflowed;
  if (!exact || parts.number < 1 || parts.number > MaxPortIndex + 1) return -1;
  return static_cast<int32_t>(parts.number) - 1;
}

bool HasComPrefix(const std::string& text) {
  if (text.size() < ComPrefixLength) return false;
  for (size_t i = 0; i < ComPrefixLength; ++i) {
    if (!SameLetter(text[i], ComPrefix[i])) return false;
  }
  return true;
}

std::string PortName(int32_t index) {
  return ComPrefix + std::to_string(index + 1);
}

bool SamePortName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameLetter(a[i], b[i])) return false;
  }
  return true;
}
