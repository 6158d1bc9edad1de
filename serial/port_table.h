// The table of serial ports by 0-based index (COM<index+1>), an object its owner keeps for the
// program or a run: exclusive open with given line settings, writes with optional half-duplex
// direction control, modem lines, output flush, reads, close, and the devices given for indexes.
//
// Every index outside 0..MaxPortIndex behaves as a closed port. Nothing here shows anything: the
// caller tells the user.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "serial/system_places.h"

constexpr int32_t MaxPortIndex = 256;
constexpr intptr_t InvalidPortHandle = -1;

// A line's settings.
struct PortSettings {
  uint32_t baud;
  uint8_t parity;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t stopBits;  // 0 one, 1 one and a half, 2 two
  uint8_t byteSize;  // data bits
};

struct PortRecord {
  int32_t index;
  bool directionControl;  // a half-duplex adapter: RTS raised while sending
  bool isOpen;
  intptr_t handle;  // the system's handle of the open device
  // A byte that a wait took from the driver to learn that input had come (Windows), handed out
  // by the next read.
  std::optional<uint8_t> waitedByte;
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

enum class PortWrite : uint8_t { Failed, Sent };
enum class PortFlush : uint8_t { Flushed, InvalidHandle, NotOpen };
// A read: the bytes read (0 when none are waiting), or failed when the port is closed, failed or
// its device is gone.
struct PortRead {
  bool failed = false;
  int32_t count = 0;
  bool operator==(const PortRead&) const = default;
};

class SerialPorts {
 public:
  explicit SerialPorts(SystemPlaces places = {});
  // Closes every port still open.
  ~SerialPorts();
  SerialPorts(const SerialPorts&) = delete;
  SerialPorts& operator=(const SerialPorts&) = delete;

  // On failure `failure`, when given, says why; on success it is left alone.
  PortRecord* OpenPort(int32_t index, const PortSettings& settings, bool directionControl = false,
                       PortFailure* failure = nullptr);
  void ClosePort(int32_t index);
  PortWrite WritePort(int32_t index, const uint8_t* bytes, int32_t count);
  PortFlush FlushPort(int32_t index);
  // Clears (or raises) DTR and RTS; a port without modem lines works all the same.
  void SetResetLines(int32_t index, bool clear);

  // Reading, for the reply parser. WaitPortInput sleeps up to timeoutMs until input arrives; it
  // returns true when bytes (or a hang-up) are waiting, and never returns early over and over on
  // a lost device: a hung-up port sleeps the whole time and reports false.
  PortRead ReadPort(int32_t index, uint8_t* buffer, int32_t count);
  bool WaitPortInput(int32_t index, int timeoutMs);

  bool IsOpen(int32_t index) const;
  // The record of an index in 0..MaxPortIndex.
  const PortRecord& Record(int32_t index) const { return records_[index]; }
  PortRecord& Record(int32_t index) { return records_[index]; }
  const std::array<PortRecord, MaxPortIndex + 1>& Records() const { return records_; }

  // The device an index opens: the one given by UsePortDevice, else the one the system names the
  // port by; empty outside 0..MaxPortIndex.
  std::string PortDevicePath(int32_t index) const;
  // Opens `device` for the index from now on instead of the port's own device (a device named on
  // the command line); an empty text goes back to the port's own.
  void UsePortDevice(int32_t index, const std::string& device);

  const SystemPlaces& Places() const { return places_; }
  void UsePlaces(SystemPlaces places) { places_ = std::move(places); }

 private:
  PortRecord* OpenRecord(int32_t index);
  void DrainEcho(PortRecord& record, int32_t count);

  SystemPlaces places_;
  std::array<PortRecord, MaxPortIndex + 1> records_{};
  // Devices given for an index in place of the port's own, empty where none is given.
  std::array<std::string, MaxPortIndex + 1> givenDevices_;
};
