// The COMn names of ports, the same on every platform: one reading of a name and one way of
// writing it, for the port dialog, port discovery, the status bar and the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How a port name reads: the letters of its COM prefix (C, O and M of either case, as many as
// there are), then the piece up to the next such letter or the end, whose leading decimal digits
// are the port's number.
struct PortNameParts {
  size_t prefixLength = 0;
  size_t pieceLength = 0;
  size_t digits = 0;        // leading digits of the piece
  uint32_t number = 0;      // their value, wrapping round past 32 bits
  bool overflowed = false;  // the digits do not fit in 32 bits
};
PortNameParts ReadPortName(const std::string& name);

// The index of a port name written exactly as COMn in any letter case ("com7" gives 6), or -1
// when the text is anything else or names no port 0..MaxPortIndex.
int32_t PortIndexFromName(const std::string& name);
// Whether a text begins with the three letters of "COM" in any letter case.
bool HasComPrefix(const std::string& text);

// "COM<index+1>".
std::string PortName(int32_t index);
// Whether two port names are the same name in any letter case ("com7" and "COM7").
bool SamePortName(const std::string& a, const std::string& b);
