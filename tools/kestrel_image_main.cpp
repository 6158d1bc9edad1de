// kestrel-image: turns the firmware images named by a manifest into the scrambled C++ image data
// of one build; writes the whole output or, on any bad input, nothing.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/file_access.h"
#include "tools/image_builder.h"
#include "tools/image_manifest.h"
#include "tools/image_source.h"
#include "tools/image_summary.h"
#include "tools/input_error.h"

namespace {

constexpr int ExitBadInput = 1;
constexpr int ExitBadUsage = 2;

constexpr const char* Usage = R"(Usage: kestrel-image --key K --output FILE MANIFEST

Reads the firmware images that MANIFEST names (Intel HEX, records 00 to 05, every checksum
verified, start addresses ignored), maps them onto the chip's program memory, data EEPROM and
tail block, scrambles the program bytes with the build's constant K and writes the C++ image
data sets of one build (images/image_data.h) to FILE.

  --key K        the build's scrambling constant, 0 to 255 (decimal, or hex with 0x)
  --output FILE  the C++ source to write; it is replaced only when every input is good, and
                 never when it is one of the inputs
  --help         show this text

MANIFEST lines, one slot of the region table each ('#' starts a comment; file names are
relative to the manifest's folder; every input is a regular file of at most 64 MiB):
  <row> <column> placeholder [no-eeprom]
  <row> <column> image <chip code> <program and EEPROM HEX> <tail HEX> [plain]

8-bit chips: program memory from HEX address 0, data EEPROM from 0xF00000 (as much as the
chip has). 16-bit chips: HEX byte address = 2 x program-counter address, 4 bytes per
instruction word, the fourth one 0. Program bytes must lie below the chip's application end
under the newest bootloaders (the bootloader keeps the top of flash); erased bytes (0xFF) above
it are left out, any other byte there is refused with the application ends and what to reserve
when linking. The bootloader does not write ID locations (8-bit: 0x200000-0x200007) or
configuration words (8-bit: 0x300000-0x30000D, or the last 8 bytes of flash on chip 199;
16-bit: 0x1F00000-0x1F0002F, program-counter 0xF80000-0xF80017): their bytes are left out with
one warning per file on stderr. Any other byte beyond the chip's memory is an error. Lines
starting with ';' after the end-of-file record are comments.

The tail HEX holds the tail block from address 0. Program bytes are stored scrambled unless
the image is marked plain; EEPROM and tail bytes are stored plain. A placeholder carries
one-byte regions, with an EEPROM count of 1, or 0 when marked no-eeprom.

For every image one line on stdout gives its manifest line, chip, column, row, program and
EEPROM bytes, and the board index and preparation code that the programming run reads from it
(image bytes 14 and 15 of an 8-bit image, 1024 and 1025 of a 16-bit one, unless it is plain),
with the names this tool's build gives them; a warning on stderr names a board index that is
none of the build's boards (0 and 255 stand for any board) and a preparation code without a
name. The build runs kestrel-image-<build>, which names them as that build does; kestrel-image
itself names them as the example builds do.

Exit status: 0 done, also with warnings; 1 bad input or an output that cannot be written
(one message "file:line: ..." with the system's reason where it has one); 2 bad usage.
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

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const uint8_t key = ParseKey(options.key);
  try {
    std::vector<std::string> inputs = {options.manifest};
    std::vector<BuiltImage> images;
    std::vector<ImageSummary> summaries;
    for (const ManifestEntry& entry : ReadManifest(options.manifest)) {
      images.push_back(BuildImage(entry, key));
      if (entry.placeholder) continue;
      inputs.insert(inputs.end(), {entry.programHex, entry.tailHex});
      summaries.push_back(SummarizeImage(entry, images.back()));
    }
    std::ostringstream source;
    WriteImageSource(source, images, std::filesystem::path(options.manifest).filename().string());
    ReplaceOutput(options.output, source.str(), inputs);
    // Only a run that writes its output warns: a failed one says just what failed.
    std::set<std::string> warned;
    for (const BuiltImage& image : images) {
      if (!image.warning.empty() && warned.insert(image.warning).second) {
        std::cerr << image.warning << "\n";
      }
    }
    for (const ImageSummary& summary : summaries) {
      std::cout << summary.line << std::endl;  // before its warnings on a shared terminal
      for (const std::string& warning : summary.warnings) std::cerr << warning << "\n";
    }
  } catch (const InputError& error) {
    std::cerr << error.what() << "\n";
    return ExitBadInput;
  }
  return 0;
}
