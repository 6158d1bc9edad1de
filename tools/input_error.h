// The one error kind of kestrel-image: bad input or an output that cannot be written, reported as
// "file:line: what is wrong" and ending the run without output; and the form of the hex numbers
// such messages quote.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

class InputError : public std::runtime_error {
 public:
  InputError(const std::string& file, int line, const std::string& what)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + what) {}
  InputError(const std::string& file, const std::string& what)
      : std::runtime_error(file + ": " + what) {}
};

// An input that cannot be read, named with the manifest line that names it when there is one.
[[noreturn]] inline void CannotRead(const std::string& path, const std::string& namedAt,
                                    const std::string& reason) {
  throw InputError(namedAt.empty() ? path : namedAt + ": " + path, "cannot be read: " + reason);
}

[[noreturn]] inline void CannotWrite(const std::string& output, const std::string& reason) {
  throw InputError(output, "cannot be written: " + reason);
}

inline std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}
