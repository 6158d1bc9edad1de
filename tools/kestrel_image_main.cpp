// kestrel-image: turns the firmware images named by a manifest into the scrambled C++ image data
// of one build; writes the whole output or, on any bad input, nothing.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/image_builder.h"
#include "tools/image_manifest.h"
#include "tools/image_source.h"
#include "tools/input_error.h"

namespace {

constexpr int ExitBadInput = 1;
constexpr int ExitBadUsage = 2;

constexpr const char* Usage = R"(Usage: kestrel-image --key K --output FILE MANIFEST

Reads the firmware images that MANIFEST names (Intel HEX, records 00, 01, 02 and 04, every
checksum verified), maps them onto the chip's program memory, data EEPROM and tail block,
scrambles the program bytes with the build's constant K and writes the C++ image data sets of
one build (images/image_data.h) to FILE.

  --key K        the build's scrambling constant, 0 to 255 (decimal, or hex with 0x)
  --output FILE  the C++ source to write; it is replaced only when every input is good
  --help         show this text

MANIFEST lines, one slot of the region table each ('#' starts a comment; file names are
relative to the manifest's folder):
  <row> <column> placeholder [no-eeprom]
  <row> <column> image <chip code> <program and EEPROM HEX> <tail HEX> [plain]

8-bit chips: program memory from HEX address 0, data EEPROM from 0xF00000. 16-bit chips: HEX
byte address = 2 x program-counter address, 4 bytes per instruction word, the fourth one 0.
The tail HEX holds the tail block from address 0. Program bytes are stored scrambled unless
the image is marked plain; EEPROM and tail bytes are stored plain. A placeholder carries
one-byte regions, with an EEPROM count of 1, or 0 when marked no-eeprom.

Exit status: 0 done, 1 bad input (one message "file:line: ..."), 2 bad usage.
)";

struct Options {
  std::string key;
  std::string output;
  std::string manifest;
};

[[noreturn]] void UsageError(const std::string& what) {
  std::cerr << "kestrel-image: " << what << "\nTry 'kestrel-image --help'.\n";
  std::exit(ExitBadUsage);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::cout << Usage;
      std::exit(0);
    }
    if (arg == "--key" || arg == "--output") {
      if (i + 1 == argc) UsageError(arg + " needs a value");
      (arg == "--key" ? options.key : options.output) = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      UsageError("unknown option " + arg);
    } else if (options.manifest.empty()) {
      options.manifest = arg;
    } else {
      UsageError("only one manifest, please");
    }
  }
  if (options.key.empty() || options.output.empty() || options.manifest.empty()) {
    UsageError("--key, --output and a manifest are needed");
  }
  return options;
}

uint8_t ParseKey(const std::string& text) {
  const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, hex ? 16 : 10);
  if (text.empty() || *end != '\0' || value < 0 || value > 255) {
    UsageError("--key must be a number from 0 to 255, not '" + text + "'");
  }
  return static_cast<uint8_t>(value);
}

// Written beside the output and renamed over it, so a failed run never leaves a partial file.
void WriteOutput(const std::string& output, const std::vector<BuiltImage>& images,
                 const std::string& manifest) {
  const std::string temporary = output + ".tmp";
  std::ofstream out(temporary, std::ios::trunc);
  WriteImageSource(out, images, std::filesystem::path(manifest).filename().string());
  out.close();
  std::error_code error;
  if (out.fail()) {
    std::filesystem::remove(temporary, error);
    throw InputError(output, "cannot be written");
  }
  std::filesystem::rename(temporary, output, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw InputError(output, "cannot be written");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const uint8_t key = ParseKey(options.key);
  try {
    std::vector<BuiltImage> images;
    for (const ManifestEntry& entry : ReadManifest(options.manifest)) {
      images.push_back(BuildImage(entry, key));
    }
    WriteOutput(options.output, images, options.manifest);
  } catch (const InputError& error) {
    std::cerr << error.what() << "\n";
    return ExitBadInput;
  }
  return 0;
}
