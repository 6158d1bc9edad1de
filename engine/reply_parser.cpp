// The reply parser: turns the bootloader's bytes into acknowledgements, refusals, the device's
// identification and its release record.
#include "engine/reply.h"

namespace {

constexpr uint8_t IdentStart = 0x56;   // V
constexpr uint8_t RecordStart = 0x52;  // R
constexpr uint8_t NoIdentByte = 255;

}  // namespace

namespace {

// Record data byte at index: 0-23 release text, 24-25 skip start, 26-27 skip length; each field
// stays zero-terminated after the byte.
void StoreRecordByte(DeviceInfoRecord& device, int index, uint8_t b) {
  uint8_t* field = nullptr;
  int position = 0;
  if (index < 24) {
    field = device.releaseText;
    position = index;
  } else if (index < 26) {
    field = device.skipStartBytes;
    position = index - 24;
  } else if (index < 28) {
    field = device.skipLengthBytes;
    position = index - 26;
  }
  if (field == nullptr) return;
  field[position] = b;
  field[position + 1] = 0;
}

void ParseIdleByte(DeviceInfoRecord& d, ReplyParserState& parser, uint8_t b) {
  // From other bootloaders R is an ordinary identification byte.
  if (b == RecordStart && SendsReleaseRecord(d.bootloaderVersion)) {
    parser.recordIndex = 0;
    parser.recordState = 1;
  } else if (b == AcknowledgeByte) {
    if (d.identPosition != NoIdentByte) d.identInterrupted = 1;
    d.chipCode = d.pendingChipCode;
    d.bootloaderVersion = d.pendingVersion;
    d.printIndex = d.pendingPrintIndex;
    d.preparationCode = d.pendingPreparationCode;
    parser.ackReceived = 1;
  } else if (b == RefusalByte) {
    parser.refusalReceived = 1;
  } else if (b == IdentStart) {
    d.versionSeen = 1;
    d.pendingVersion = 1;
    d.identPosition = 0;
    d.identComplete = 0;
    d.recordComplete = 0;
  } else {
    switch (d.identPosition) {
      case 0:
        d.pendingVersion = b;
        d.identPosition = 1;
        break;
      case 1:
        d.pendingChipCode = b;
        d.identPosition = 2;
        break;
      case 2:
        d.pendingPrintIndex = b;
        d.identPosition = 3;
        break;
      case 3:
        d.pendingPreparationCode = b;
        d.identPosition = NoIdentByte;
        d.identComplete = 1;
        break;
      default:
        // An old bootloader identifies itself by its chip code alone.
        d.versionSeen = 0;
        d.pendingVersion = 0;
        d.pendingChipCode = b;
        d.identComplete = 1;
        break;
    }
  }
}

}  // namespace

void ParseReplyByte(DeviceInfoRecord& device, ReplyParserState& p, uint8_t b) {
  if (!p.byteSeen) {
    p.firstByte = b;
    p.byteSeen = 1;
  }
  switch (p.recordState) {
    case 0:
      ParseIdleByte(device, p, b);
      break;
    case 1:
      p.recordLength = b;
      p.recordIndex = 0;
      p.recordState = 2;
      break;
    case 2:
      p.recordState = 3;
      break;
    default:
      if (p.recordIndex < p.recordLength) {
        StoreRecordByte(device, p.recordIndex, b);
        ++p.recordIndex;
      } else if (b == AcknowledgeByte) {
        device.recordComplete = 1;
        p.recordState = 0;
      }
      break;
  }
}

bool SendsReleaseRecord(uint8_t version) {
  return version >= 8 && version <= 31;
}

void ClearDeviceInfo(DeviceInfoRecord& d) {
  d.chipCode = 0;
  d.bootloaderVersion = 0;
  d.printIndex = 0;
  d.preparationCode = 0;
  d.pendingChipCode = 0;
  d.pendingVersion = 0;
  d.pendingPrintIndex = 0;
  d.pendingPreparationCode = 0;
  d.identPosition = NoIdentByte;
  d.versionSeen = 0;
  d.identComplete = 0;
  d.identInterrupted = 0;
}
