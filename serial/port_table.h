// The table of serial ports by 0-based index (COM<index+1>): exclusive open with given line
// settings, writes with optional half-duplex direction control, modem lines, output flush, close.
//
// Results: OpenPort gives the open record or null; WritePort 2 when the bytes went out, 0 when the
// port is closed or the write failed; FlushPort 0, -2 not open, -1 open with an invalid handle.
// Every index outside 0..MaxPortIndex behaves as a closed port.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t MaxPortIndex = 256;
constexpr intptr_t InvalidPortHandle = -1;

struct PortRecord {
  int32_t index;
  uint8_t directionControl;
  int32_t userValue;
  uint8_t* receiveBuffer;  // 3000 bytes while allocated
  int32_t isOpen;
  intptr_t handle;  // file descriptor on POSIX
};

extern PortRecord PortTable[MaxPortIndex + 1];
// The port the tool talks to; negative means none.
extern int16_t ConfiguredPort;

PortRecord* OpenPort(int32_t index, uint32_t baud, uint8_t parity, uint8_t stopBits,
                     uint8_t byteSize, uint8_t directionControl, int32_t userValue);
void ClosePort(int32_t index);
int32_t WritePort(int32_t index, const uint8_t* bytes, int32_t count);
int16_t FlushPort(int16_t index);
int32_t SetResetLines(int32_t index, int32_t clear);
int32_t SetTransmitDirection(int32_t sending, intptr_t handle);
int PortMessageBox(const char* text, const char* caption, unsigned flags);

// Reading, for the reply parser. ReadPort returns the bytes read (0 when none are waiting) or -1
// when the port is closed, failed or its device is gone. WaitPortInput sleeps up to timeoutMs until
// input arrives; it returns true when bytes (or a hang-up) are waiting, and never returns early
// over and over on a lost device: a hung-up port sleeps the whole time and reports false.
int32_t ReadPort(int32_t index, uint8_t* buffer, int32_t count);
bool WaitPortInput(int32_t index, int timeoutMs);

// The device path of an index: the port folder's comN link, else the fixed rule.
std::string PortDevicePath(int32_t index);

// Closes every port and frees the buffers: the state at program start.
void ResetPortTable();
