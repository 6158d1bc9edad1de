// Intel HEX writer.
#include "device/intel_hex.h"

#include <cstdio>

namespace {

constexpr size_t RecordBytes = 16;
constexpr uint8_t DataRecord = 0x00;
constexpr uint8_t EndRecord = 0x01;
constexpr uint8_t LinearAddressRecord = 0x04;
constexpr size_t SegmentSize = 0x10000;

void WriteRecord(std::ostream& out, uint16_t address, uint8_t type,
                 const std::vector<uint8_t>& data) {
  uint8_t sum = static_cast<uint8_t>(data.size() + (address >> 8) + (address & 0xFF) + type);
  char field[16];
  std::snprintf(field, sizeof field, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address,
                type);
  out << field;
  for (uint8_t byte : data) {
    std::snprintf(field, sizeof field, "%02X", byte);
    out << field;
    sum = static_cast<uint8_t>(sum + byte);
  }
  std::snprintf(field, sizeof field, "%02X\n", static_cast<uint8_t>(-sum));
  out << field;
}

}  // namespace

void WriteIntelHex(std::ostream& out, const std::vector<int16_t>& image) {
  size_t segment = 0;
  size_t i = 0;
  while (i < image.size()) {
    if (image[i] < 0) {
      ++i;
      continue;
    }
    if (i / SegmentSize != segment) {
      segment = i / SegmentSize;
      WriteRecord(out, 0, LinearAddressRecord,
                  {static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment)});
    }
    size_t start = i;
    std::vector<uint8_t> data;
    while (i < image.size() && image[i] >= 0 && data.size() < RecordBytes &&
           i / SegmentSize == segment) {
      data.push_back(static_cast<uint8_t>(image[i++]));
    }
    WriteRecord(out, static_cast<uint16_t>(start % SegmentSize), DataRecord, data);
  }
  WriteRecord(out, 0, EndRecord, {});
}
