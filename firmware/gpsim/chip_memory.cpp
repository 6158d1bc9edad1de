// Reads the simulated chip's memories through gpsim's processor model.
#include "firmware/gpsim/chip_memory.h"

#define IN_MODULE
#include <gpsim/eeprom.h>
#include <gpsim/pic-processor.h>

#include <sstream>
#include <vector>

#include "device/intel_hex.h"

namespace {

// gpsim holds PIC18 flash as 16-bit words at even byte addresses.
constexpr unsigned BytesPerWord = 2;

std::string HexText(const std::vector<int16_t>& image) {
  std::ostringstream out;
  WriteIntelHex(out, image);
  return out.str();
}

}  // namespace

std::string FlashHex(Processor& cpu) {
  unsigned words = cpu.program_memory_size();
  std::vector<int16_t> image(static_cast<size_t>(words) * BytesPerWord, -1);
  for (unsigned index = 0; index < words; ++index) {
    unsigned address = static_cast<unsigned>(cpu.map_pm_index2address(static_cast<int>(index)));
    unsigned value = cpu.pma->get_rom(address);
    image[address] = static_cast<int16_t>(value & 0xFF);
    image[address + 1] = static_cast<int16_t>((value >> 8) & 0xFF);
  }
  return HexText(image);
}

std::string EepromHex(Processor& cpu) {
  auto* pic = dynamic_cast<pic_processor*>(&cpu);
  EEPROM* eeprom = pic ? pic->get_eeprom() : nullptr;
  if (!eeprom) return {};
  std::vector<int16_t> image(eeprom->get_rom_size());
  Register** cells = eeprom->get_rom();
  for (size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<int16_t>(cells[i]->get_value() & 0xFF);
  return HexText(image);
}
