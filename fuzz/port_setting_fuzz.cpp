// Fuzz target of the stored port: any content of the stored "com" value is read back as the text
// it holds (or as empty when it is no text) and converted into a port index the way the C
// library's decimal conversion reads its leading number, kept in 16 bits.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_check.h"
#include "settings/settings_store.h"

namespace {

constexpr uint8_t UpdaterKey = 0;
// The store reads a larger value as empty, like any value that is no text.
constexpr size_t LargestValue = 64 * 1024;
// Numbers of up to 9 digits fit any long, so their conversion is exact, not clamped.
constexpr size_t ExactDigits = 9;

bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The leading number of text as port index, or false when it has more digits than ExactDigits.
bool ExpectedPort(const std::string& text, int16_t& port) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  long number = 0;
  for (size_t digits = 0; at < text.size() && IsDigit(text[at]); ++at, ++digits) {
    if (digits == ExactDigits) return false;
    number = number * 10 + (text[at] - '0');
  }
  port = static_cast<int16_t>(negative ? -number : number);
  return true;
}

// Where the machine-wide store keeps the value: its key path with folders for backslashes.
std::string StoredValuePath() {
  std::string path = "machine/";
  for (const char* c = SettingsKeyPath(UpdaterKey); *c; ++c) path += *c == '\\' ? '/' : *c;
  return path + "com";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KESTREL_SETTINGS_ROOT", (FuzzFolder() + "/machine").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (FuzzFolder() + "/user").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFuzzFile(StoredValuePath(), data, size);
  const std::string stored(reinterpret_cast<const char*>(data), size);
  const std::string text = ReadSetting("com", UpdaterKey);
  const bool isText = size <= LargestValue && stored.find('\0') == std::string::npos;
  FUZZ_CHECK(text == (isText ? stored : std::string()));

  const int16_t port = PortFromSetting(text);
  int16_t expected = 0;
  if (ExpectedPort(text, expected)) FUZZ_CHECK(port == expected);
  return 0;
}
