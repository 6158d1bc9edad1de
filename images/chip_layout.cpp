// Memory layout of the supported microcontrollers: the chip table and the layout a run selects
// from it.
#include "images/chip_layout.h"

#include <algorithm>
#include <iterator>

namespace {

struct ChipRow {
  ChipInfo info;
  int32_t reserve[2];  // [0] bootloader version below 5, [1] version 5 and above
  uint8_t jump[2][8];  // same version classes; only the family's jumpLength bytes are used
};

// Jump encodings, as they stand in a little-endian image:
// - PIC18 GOTO is the word pair 0xEFkk 0xFkkk holding n = target byte address / 2, stored as
//   n<7:0>, EF, n<15:8>, F0 | n<19:16>. The target lies one 64-byte block above programEnd, so the
//   tail block ends right below it; only code 70 keeps its old target 0x1F00 from version 5 on.
// - PIC24 / dsPIC33 GOTO is the word pair 0x04kkkk 0x0000kk holding the target address in
//   program-counter units, bits 15..0 then 22..16; each 24-bit word takes 4 image bytes, the
//   fourth one 0. The target is the bootloader entry.
// flash: bytes of an 8-bit chip; entry: bootloader entry of a 16-bit chip in address units; EEPROM:
// bytes of data EEPROM (datasheets); config: the last bytes of flash that hold the configuration
// words (J-series parts keep them there instead of at 0x300000); reserve (below version 5, from
// version 5 on): bytes kept for the bootloader, used by the 8-bit family; erase: image bytes one
// flash erase clears (a PIC18 row, a J-series block, a 16-bit page of 512 instructions).
// Codes 71 and 72 below version 5 follow the PIC18 rule like every other row (target 0x7F00 and
// 0xFF00) rather than reusing whatever jump the previous run left.
// clang-format off
// code  status text                 column  family             block  flash    entry    fill last  EEPROM  config  erase  reserve      jump below version 5                   jump from version 5 on
constexpr ChipRow Chips[] = {
  {{ 66, "Found 258",                 0,     ChipFamily::Pic18,  64,    0x8000,  0,       false,   256,  0,    64},    { 320,  448}, {{0x80, 0xEF, 0x3F, 0xF0},             {0x40, 0xEF, 0x3F, 0xF0}}},
  {{ 67, "Found 2580",                1,     ChipFamily::Pic18,  64,    0x8000,  0,       false,   256,  0,    64},    { 320,  448}, {{0x80, 0xEF, 0x3F, 0xF0},             {0x40, 0xEF, 0x3F, 0xF0}}},
  {{ 68, "Found 2480",                2,     ChipFamily::Pic18,  64,    0x4000,  0,       false,   256,  0,    64},    { 320,  448}, {{0x80, 0xEF, 0x1F, 0xF0},             {0x40, 0xEF, 0x1F, 0xF0}}},
  {{ 69, "Found 248",                 3,     ChipFamily::Pic18,  64,    0x4000,  0,       false,   256,  0,    64},    { 320,  448}, {{0x80, 0xEF, 0x1F, 0xF0},             {0x40, 0xEF, 0x1F, 0xF0}}},
  {{ 70, "Found 2320",                4,     ChipFamily::Pic18,  64,    0x2000,  0,       false,   256,  0,    64},    { 320,  448}, {{0x80, 0xEF, 0x0F, 0xF0},             {0x80, 0xEF, 0x0F, 0xF0}}},
  {{ 71, "Found 18F25k80",            8,     ChipFamily::Pic18,  64,    0x8000,  0,       true ,  1024,  0,    64},    { 320,  448}, {{0x80, 0xEF, 0x3F, 0xF0},             {0x40, 0xEF, 0x3F, 0xF0}}},
  {{ 72, "Found 18F26k80",            9,     ChipFamily::Pic18,  64,   0x10000,  0,       true ,  1024,  0,    64},    { 320,  448}, {{0x80, 0xEF, 0x7F, 0xF0},             {0x40, 0xEF, 0x7F, 0xF0}}},
  {{199, "Found 24j10",               5,     ChipFamily::Pic18,  64,    0x4000,  0,       false,     0,  8,  1024},    {1088, 1088}, {{0x00, 0xEF, 0x1E, 0xF0},             {0x00, 0xEF, 0x1E, 0xF0}}},
  {{252, "Found 33FJ64",              6,     ChipFamily::Pic24, 256,    0,       0xA800,  false,     0,  0,  2048},    { 320,  448}, {{0x00, 0xA8, 0x04, 0, 0x00, 0, 0, 0}, {0x00, 0xA8, 0x04, 0, 0x00, 0, 0, 0}}},
  {{254, "Found 24HJ64",              6,     ChipFamily::Pic24, 256,    0,       0xA800,  false,     0,  0,  2048},    { 320,  448}, {{0x00, 0xA8, 0x04, 0, 0x00, 0, 0, 0}, {0x00, 0xA8, 0x04, 0, 0x00, 0, 0, 0}}},
  {{253, "Found 33FJ128 - 24HJ128",   7,     ChipFamily::Pic24, 256,    0,       0x15400, false,     0,  0,  2048},    { 320,  448}, {{0x00, 0x54, 0x04, 0, 0x01, 0, 0, 0}, {0x00, 0x54, 0x04, 0, 0x01, 0, 0, 0}}},
};

// Answers: a PIC18 row erase and write take about 2 ms each and an EEPROM byte 4 ms; a 16-bit
// page erase about 23 ms and a row write 1.5 ms (datasheet typicals).
//  address unit  jump length  image codes at  longest answer (ms)
constexpr FamilyInfo Families[] = {
  {1,             4,             14,             30},  // ChipFamily::Pic18
  {2,             8,           1024,             60},  // ChipFamily::Pic24
};
// clang-format on

// An unknown chip code still gets the reserve of the common 8-bit rows.
constexpr int32_t UnknownChipReserve[2] = {320, 448};

const ChipRow* FindRow(uint8_t chipCode) {
  const auto row = std::find_if(std::begin(Chips), std::end(Chips), [chipCode](const ChipRow& r) {
    return r.info.chipCode == chipCode;
  });
  return row == std::end(Chips) ? nullptr : row;
}

int VersionClass(uint8_t bootloaderVersion) {
  return bootloaderVersion < NewLayoutVersion ? 0 : 1;
}

int32_t EndBelowReserve(const ChipInfo& chip, int32_t reserve) {
  if (chip.family == ChipFamily::Pic18) return chip.flashSize - reserve;
  // The 16-bit bootloader keeps the block below its entry for the tail block.
  return chip.bootloaderEntry - chip.blockSize / FamilyFacts(chip.family).addressUnit;
}

}  // namespace

const FamilyInfo& FamilyFacts(ChipFamily family) {
  return Families[static_cast<int>(family)];
}

const ChipInfo* FindChip(uint8_t chipCode) {
  const ChipRow* row = FindRow(chipCode);
  return row ? &row->info : nullptr;
}

ChipLayoutRecord LayoutOf(const ChipInfo& chip, uint8_t bootloaderVersion) {
  const int versionClass = VersionClass(bootloaderVersion);
  const ChipRow* row = FindRow(chip.chipCode);
  const FamilyInfo& family = FamilyFacts(chip.family);
  ChipLayoutRecord layout{family.addressUnit, UnknownChipReserve[versionClass], {}, 0};
  if (!row) return layout;
  layout.reserve = row->reserve[versionClass];
  layout.jumpLength = family.jumpLength;
  std::copy_n(row->jump[versionClass], family.jumpLength, layout.jumpBytes);
  return layout;
}

void ChipLayoutSelection::Select(uint8_t chipCode, uint8_t bootloaderVersion) {
  const ChipRow* row = FindRow(chipCode);
  if (row) {
    layout_ = LayoutOf(row->info, bootloaderVersion);
    return;
  }
  layout_.addressUnit = 1;
  layout_.reserve = UnknownChipReserve[VersionClass(bootloaderVersion)];
}

int32_t ProgramEnd(const ChipInfo& chip, uint8_t bootloaderVersion) {
  return EndBelowReserve(chip, LayoutOf(chip, bootloaderVersion).reserve);
}

int32_t ChipLayoutSelection::ProgramEnd(const ChipInfo& chip) const {
  return EndBelowReserve(chip, layout_.reserve);
}
