// The bootloader's reply stream: parser of acknowledgements, refusals, identification and release
// record into DeviceInfo, and the waits that poll the port while keeping the windows responsive.
#pragma once

#include <cstdint>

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
};

// 1 acknowledged, 0 nothing within the time, -1 refused, -2 stop requested.
using ReplyEvent = int16_t;

extern DeviceInfoRecord DeviceInfo;
extern ReplyParserState ReplyParser;
extern uint8_t AbortRequested;

void ParseReplyByte(uint8_t b);
int16_t PollReplies();
void DrainInput();
int16_t ReadAndDiscard();
void PumpDelay(int milliseconds);
ReplyEvent WaitReply(int milliseconds);
void ClearDeviceInfo();
// Bootloaders of versions 8 to 31 follow their identification with a release record.
bool SendsReleaseRecord(uint8_t version);

// Zeroed device info and parser, identPosition 255, no stop request: the state at program start.
void ResetReplyState();
