// The table of serial ports by 0-based index (COM<index+1>): exclusive open with given line
// settings, writes with optional half-duplex direction control, modem lines, output flush, close.
//
// Results: OpenPort gives the open record or null, and why it failed; WritePort 2 when the bytes
// went out, 0 when the port is closed or the write failed; FlushPort 0, -2 not open, -1 open with
// an invalid handle. Every index outside 0..MaxPortIndex behaves as a closed port. Nothing here
// shows anything: the caller tells the user.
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
  intptr_t handle;  // the system's handle of the open device
};

// How far the opening of a device got; on anything but Ready nothing stays open.
enum class PortSetup {
  Ready,
  NotOpened,        // absent, held by another program, access denied, or no such index
  NoState,          // the device has no line settings to read
  Refused,          // the line settings were refused
  TimeoutsRefused,  // the read time-outs were refused
};

// Why OpenPort failed: the step, and the system's own message for it (empty when the system
// gave none, as for an index outside the table).
struct PortFailure {
  PortSetup step = PortSetup::Ready;
  std::string systemMessage;
};

extern PortRecord PortTable[MaxPortIndex + 1];
// The port the tool talks to; negative means none.
extern int16_t ConfiguredPort;

// On failure `failure`, when given, says why; on success it is left alone.
PortRecord* OpenPort(int32_t index, uint32_t baud, uint8_t parity, uint8_t stopBits,
                     uint8_t byteSize, uint8_t directionControl, int32_t userValue,
                     PortFailure* failure = nullptr);
void ClosePort(int32_t index);
int32_t WritePort(int32_t index, const uint8_t* bytes, int32_t count);
int16_t FlushPort(int16_t index);
int32_t SetResetLines(int32_t index, int32_t clear);
int32_t SetTransmitDirection(int32_t sending, intptr_t handle);

// Reading, for the reply parser. ReadPort returns the bytes read (0 when none are waiting) or -1
// when the port is closed, failed or its device is gone. WaitPortInput sleeps up to timeoutMs until
// input arrives; it returns true when bytes (or a hang-up) are waiting, and never returns early
// over and over on a lost device: a hung-up port sleeps the whole time and reports false.
int32_t ReadPort(int32_t index, uint8_t* buffer, int32_t count);
bool WaitPortInput(int32_t index, int timeoutMs);

// The device an index opens: the one given by UsePortDevice, else the one the system names the
// port by; empty outside 0..MaxPortIndex.
std::string PortDevicePath(int32_t index);
// Opens `device` for the index from now on instead of the port's own device (a device named on
// the command line); an empty text goes back to the port's own.
void UsePortDevice(int32_t index, const std::string& device);

// Closes every port, frees the buffers and forgets the devices given: the state at program start.
void ResetPortTable();
