// Fuzz target of kestrel-image's Intel HEX reader and of the mapping of what it read onto an 8-bit
// and a 16-bit chip: any file is read or refused with an InputError, and a built image's regions
// stay within the chip's memories.
#include "fuzz/fuzz_check.h"
#include "images/chip_layout.h"
#include "tools/image_builder.h"
#include "tools/input_error.h"
#include "tools/intel_hex.h"

namespace {

// One chip of each family; their regions are bounded differently.
constexpr uint8_t MappedChips[] = {72, 254};

void CheckHex(const HexFile& hex) {
  FUZZ_CHECK(hex.endLine >= 1);
  int previousLine = 0;
  for (const HexData& run : hex.data) {
    FUZZ_CHECK(run.bytes.size() <= 255);
    FUZZ_CHECK(run.line > previousLine && run.line < hex.endLine);
    previousLine = run.line;
  }
}

// Nothing beyond the application area of the newest bootloaders, nor beyond the chip's EEPROM.
void CheckImage(const BuiltImage& image, const ChipInfo& chip) {
  const size_t applicationEnd = static_cast<size_t>(ProgramEnd(chip, NewLayoutVersion)) *
                                FamilyFacts(chip.family).addressUnit;
  FUZZ_CHECK(!image.program.empty() && image.program.size() <= applicationEnd);
  FUZZ_CHECK(!image.eeprom.empty() && image.eepromCount <= static_cast<int32_t>(chip.eepromSize));
  FUZZ_CHECK(image.eepromCount == 0 ||
             image.eepromCount == static_cast<int32_t>(image.eeprom.size()));
  FUZZ_CHECK(!image.tail.empty() && image.tail.size() <= static_cast<size_t>(chip.blockSize));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteFuzzFile("firmware.hex", data, size);
  try {
    CheckHex(ReadIntelHex(path));
  } catch (const InputError&) {
    return 0;
  }
  for (uint8_t chipCode : MappedChips) {
    const ChipInfo& chip = *FindChip(chipCode);
    // The same file serves as program and as tail HEX: a short one passes as both.
    const ManifestEntry entry{"fuzz:1", 0, chip.column, false, false, chipCode, path, path, false};
    try {
      CheckImage(BuildImage(entry, 0x5A), chip);
    } catch (const InputError&) {
    }
  }
  return 0;
}
