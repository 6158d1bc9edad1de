// The bootloader's reply stream: parser of acknowledgements, refusals, identification and release
// record into the device information, and the waits that poll the link while keeping the front end
// responsive.
#pragma once

#include <cstdint>

struct RunState;

struct DeviceInfoRecord {
  uint8_t chipCode;
  uint8_t bootloaderVersion;
  uint8_t printIndex;
  uint8_t preparationCode;
  uint8_t pendingChipCode;
  uint8_t pendingVersion;
  uint8_t pendingPrintIndex;
  uint8_t pendingPreparationCode;
  // 255: no identification byte expected, so a plain byte is an old bootloader's chip code.
  uint8_t identPosition = 255;
  uint8_t versionSeen;
  // The pending identification is whole: four bytes after V, or an old bootloader's chip code.
  uint8_t identComplete;
  // A K came after V before the fourth byte: a board, preparation or other byte equal to K (or
  // N, V) makes the identification impossible to read without a guess.
  uint8_t identInterrupted;
  int16_t recordComplete;
  uint8_t releaseText[25];
  uint8_t skipStartBytes[3];
  uint8_t skipLengthBytes[3];
  int32_t skipStart;
  int32_t skipLength;
};

struct ReplyParserState {
  int16_t recordState;  // 0 idle, 1 length expected, 2 byte to skip, 3 record data
  int16_t recordIndex;
  int16_t recordLength;
  uint8_t ackReceived;
  uint8_t refusalReceived;
  // The first byte read since the search last sent its wake-up byte, and whether one came: a line
  // that echoes what is sent gives the wake-up byte back.
  uint8_t firstByte;
  uint8_t byteSeen;
};

enum class ReplyEvent : uint8_t {
  Nothing,  // nothing within the time
  Acknowledged,
  Refused,
  Stopped,  // the operator asked to stop
};

constexpr uint8_t AcknowledgeByte = 0x4B;  // K
constexpr uint8_t RefusalByte = 0x4E;      // N

void ParseReplyByte(DeviceInfoRecord& device, ReplyParserState& parser, uint8_t b);
// Clears the accepted identification and the pending one with it, so that nothing of an earlier
// device or answer can complete the next identification.
void ClearDeviceInfo(DeviceInfoRecord& device);
// Bootloaders of versions 8 to 31 follow their identification with a release record.
bool SendsReleaseRecord(uint8_t version);

int16_t PollReplies(RunState& run);
void DrainInput(RunState& run);
int16_t ReadAndDiscard(RunState& run);
void PumpDelay(RunState& run, int milliseconds);
ReplyEvent WaitReply(RunState& run, int milliseconds);
