// The simulated devices' own chip table and GOTO decoding, kept apart from the updater's chip table
// so that a wrong constant on either side shows in a run.
#include "device/simulated_chips.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint8_t NewBootloaderVersion = 5;

// PIC18 GOTO k: words 0xEF00 | k<7:0> and 0xF000 | k<19:8>, little-endian; k is the target byte
// address / 2.
std::optional<int32_t> Pic18Goto(const uint8_t* bytes) {
  if (bytes[1] != 0xEF || (bytes[3] & 0xF0) != 0xF0) return std::nullopt;
  int32_t k = bytes[0] | (bytes[2] << 8) | ((bytes[3] & 0x0F) << 16);
  return k * 2;
}

// PIC24 GOTO: words 0x04nnnn (target bits 15..1, bit 0 clear) and 0x00000n (bits 22..16), each in
// 4 image bytes whose fourth (the phantom byte) the chip ignores.
std::optional<int32_t> Pic24Goto(const uint8_t* bytes) {
  if (bytes[2] != 0x04 || (bytes[0] & 0x01) != 0 || (bytes[4] & 0x80) != 0 || bytes[5] != 0 ||
      bytes[6] != 0) {
    return std::nullopt;
  }
  return bytes[0] | (bytes[1] << 8) | (bytes[4] << 16);
}

struct FamilyFacts {
  int32_t addressUnit;
  int32_t blockSize;
  int32_t jumpLength;
  std::optional<int32_t> (*decodeGoto)(const uint8_t* bytes);
  FlashTimes typical;
};

using std::chrono::microseconds;

// PIC18: byte addresses, 64-byte erase blocks, a two-word GOTO in 4 bytes. PIC24 / dsPIC33: two
// image bytes per address unit (each 24-bit instruction stored in 4 bytes), rows of 64
// instructions (256 image bytes), a two-instruction GOTO in 8 bytes.
// Typical times: PIC18 self-timed erase and write about 2 ms each (TIW, D133A), a data EEPROM byte
// 4 ms (TDEW, D122); PIC24H / dsPIC33F a page erase of 168517 and a row write of 11064 cycles of
// the 7.37 MHz FRC clock (TPE, D137; TRW, D136): 22.9 ms and 1.5 ms.
// clang-format off
//  address unit  block  jump  GOTO       erase                write               EEPROM byte
constexpr FamilyFacts Families[] = {
  {1,              64,   4,    Pic18Goto, {microseconds(2000),  microseconds(2000), microseconds(4000)}},  // Pic18
  {2,             256,   8,    Pic24Goto, {microseconds(22866), microseconds(1501), microseconds(0)}},     // Pic24
};
// clang-format on

// Flash and EEPROM sizes are the datasheets'. The bootloader sits at the top of the flash: 256
// bytes below version 5 and 384 bytes from version 5 on; the 24J10's takes its whole last 1024-byte
// erase page. It is entered at its first address, except on the 2320, whose bootloader kept its
// entry at 0x1F00 when it grew down to 0x1E80. A 16-bit program flash ends at 0xABFE (64 KB parts)
// or 0x157FE (128 KB parts), its last instruction; the bootloader is entered at its start.
// Erase and write, in image bytes: a PIC18 erases 64-byte rows (the J parts 1024-byte blocks) and
// writes 8 bytes at a time (64 on the K80 and J parts); a PIC24H / dsPIC33F erases pages of 512
// instructions (2048 image bytes) and writes rows of 64 instructions (256 image bytes).
// clang-format off
using enum SimulatedFamily;
// code  family  flash     bootloader from      entry                EEPROM  erase  write  chip
constexpr SimulatedChip Chips[] = {
  { 66,  Pic18,   0x8000, { 0x7F00,  0x7E80}, { 0x7F00,  0x7E80},  256,    64,     8},  // PIC18F258
  { 67,  Pic18,   0x8000, { 0x7F00,  0x7E80}, { 0x7F00,  0x7E80},  256,    64,     8},  // PIC18F2580
  { 68,  Pic18,   0x4000, { 0x3F00,  0x3E80}, { 0x3F00,  0x3E80},  256,    64,     8},  // PIC18F2480
  { 69,  Pic18,   0x4000, { 0x3F00,  0x3E80}, { 0x3F00,  0x3E80},  256,    64,     8},  // PIC18F248
  { 70,  Pic18,   0x2000, { 0x1F00,  0x1E80}, { 0x1F00,  0x1F00},  256,    64,     8},  // PIC18F2320
  { 71,  Pic18,   0x8000, { 0x7F00,  0x7E80}, { 0x7F00,  0x7E80}, 1024,    64,    64},  // PIC18F25K80
  { 72,  Pic18,  0x10000, { 0xFF00,  0xFE80}, { 0xFF00,  0xFE80}, 1024,    64,    64},  // PIC18F26K80
  {199,  Pic18,   0x4000, { 0x3C00,  0x3C00}, { 0x3C00,  0x3C00},    0,  1024,    64},  // PIC18F24J10
  {252,  Pic24,   0xAC00, { 0xA800,  0xA800}, { 0xA800,  0xA800},    0,  2048,   256},  // dsPIC33FJ64
  {254,  Pic24,   0xAC00, { 0xA800,  0xA800}, { 0xA800,  0xA800},    0,  2048,   256},  // PIC24HJ64
  {253,  Pic24,  0x15800, {0x15400, 0x15400}, {0x15400, 0x15400},    0,  2048,   256},  // 33FJ128, 24HJ128
};
// clang-format on

const FamilyFacts& FactsOf(SimulatedFamily family) {
  return Families[static_cast<int>(family)];
}

}  // namespace

const SimulatedChip* FindSimulatedChip(uint8_t chipCode) {
  auto chip = std::find_if(std::begin(Chips), std::end(Chips),
                           [chipCode](const SimulatedChip& c) { return c.chipCode == chipCode; });
  return chip == std::end(Chips) ? nullptr : chip;
}

bool IsNewBootloader(const DeviceProfile& profile) {
  return !profile.oldBootloader && profile.version >= NewBootloaderVersion;
}

DeviceLayout LayoutOf(const SimulatedChip& chip, bool newBootloader) {
  const FamilyFacts& family = FactsOf(chip.family);
  const int versionClass = newBootloader ? 1 : 0;
  const int32_t start = chip.bootloaderStart[versionClass];
  return {family.addressUnit,
          family.blockSize,
          chip.flashUnits,
          start,
          start - family.blockSize / family.addressUnit,
          chip.entry[versionClass],
          family.jumpLength,
          chip.eepromBytes,
          chip.eraseBytes,
          family.blockSize,
          chip.writeBlockBytes};
}

FlashTimes TypicalFlashTimes(const SimulatedChip& chip) {
  return FactsOf(chip.family).typical;
}

std::optional<int32_t> GotoTarget(SimulatedFamily family, const uint8_t* bytes) {
  return FactsOf(family).decodeGoto(bytes);
}
