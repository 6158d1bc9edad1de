// The port table's rules, the same on every platform: index checks, record states, the receive
// buffer, the write sequence with direction control and echo drain, and the devices given.
#include "serial/port_table.h"

#include <chrono>
#include <thread>

#include "serial/port_table_system.h"

namespace {

constexpr int32_t ReceiveBufferSize = 3000;
// After a direction-controlled write the transceiver hears its own bytes; they are read back and
// thrown away so that the reply parser never sees them.
constexpr bool EchoDrainEnabled = true;
constexpr int EchoDrainTries = 100;
constexpr auto EchoDrainPause = std::chrono::milliseconds(5);
// RTS raised means sending on the transceivers this tool drives.
constexpr bool RtsActiveHigh = true;

bool InTable(int32_t index) {
  return index >= 0 && index <= MaxPortIndex;
}

void ReleaseHandle(PortRecord& record) {
  record.isOpen = false;
  SystemClosePort(record.handle);
  record.handle = InvalidPortHandle;
  record.waitedByte.reset();
}

void SetTransmitDirection(bool sending, intptr_t handle) {
  SystemSetLine(handle, ModemLine::Rts, sending == RtsActiveHigh);
}

}  // namespace

SerialPorts::SerialPorts(SystemPlaces places) : places_(std::move(places)) {}

SerialPorts::~SerialPorts() {
  for (PortRecord& record : records_) {
    if (record.isOpen) ReleaseHandle(record);
  }
}

PortRecord* SerialPorts::OpenRecord(int32_t index) {
  if (!InTable(index) || !records_[index].isOpen) return nullptr;
  return &records_[index];
}

bool SerialPorts::IsOpen(int32_t index) const {
  return InTable(index) && records_[index].isOpen;
}

void SerialPorts::DrainEcho(PortRecord& record, int32_t count) {
  std::array<uint8_t, ReceiveBufferSize> scratch;
  int32_t remaining = count;
  for (int tries = 0; remaining > 0 && tries < EchoDrainTries; ++tries) {
    std::this_thread::sleep_for(EchoDrainPause);
    int32_t got = SystemRead(record, scratch.data(),
                             remaining < ReceiveBufferSize ? remaining : ReceiveBufferSize);
    if (got > 0) remaining -= got;
  }
}

PortRecord* SerialPorts::OpenPort(int32_t index, const PortSettings& settings,
                                  bool directionControl, PortFailure* failure) {
  if (!InTable(index)) {
    if (failure) *failure = {PortSetup::NotOpened, ""};
    return nullptr;
  }
  PortRecord& record = records_[index];
  record.index = index;
  if (record.isOpen) ReleaseHandle(record);
  intptr_t handle = InvalidPortHandle;
  std::string systemMessage;
  PortSetup outcome =
      SystemOpenPort(PortDevicePath(index), settings, places_, handle, systemMessage);
  if (outcome != PortSetup::Ready) {
    record.handle = InvalidPortHandle;
    if (failure) *failure = {outcome, systemMessage};
    return nullptr;
  }
  record.handle = handle;
  record.directionControl = directionControl;
  record.isOpen = true;
  return &record;
}

void SerialPorts::ClosePort(int32_t index) {
  PortRecord* record = OpenRecord(index);
  if (!record) return;
  ReleaseHandle(*record);
}

PortWrite SerialPorts::WritePort(int32_t index, const uint8_t* bytes, int32_t count) {
  PortRecord* record = OpenRecord(index);
  if (!record || count < 0 || (count > 0 && !bytes)) return PortWrite::Failed;
  if (record->directionControl) SetTransmitDirection(true, record->handle);
  if (count > 0 &&
      !SystemWrite(record->handle, bytes, count, WriteTimeoutMs + WriteTimeoutPerByteMs * count)) {
    return PortWrite::Failed;
  }
  SystemFlush(record->handle);
  if (!record->directionControl) return PortWrite::Sent;
  SetTransmitDirection(false, record->handle);
  if (EchoDrainEnabled) DrainEcho(*record, count);
  return PortWrite::Sent;
}

PortFlush SerialPorts::FlushPort(int32_t index) {
  PortRecord* record = OpenRecord(index);
  if (!record) return PortFlush::NotOpen;
  if (record->handle == InvalidPortHandle) return PortFlush::InvalidHandle;
  SystemFlush(record->handle);
  return PortFlush::Flushed;
}

void SerialPorts::SetResetLines(int32_t index, bool clear) {
  PortRecord* record = OpenRecord(index);
  if (!record) return;
  SystemSetLine(record->handle, ModemLine::Dtr, !clear);
  SystemSetLine(record->handle, ModemLine::Rts, !clear);
}

PortRead SerialPorts::ReadPort(int32_t index, uint8_t* buffer, int32_t count) {
  PortRecord* record = OpenRecord(index);
  if (!record || !buffer || record->handle == InvalidPortHandle) return {true, 0};
  if (count <= 0) return {};
  const int32_t got = SystemRead(*record, buffer, count);
  return got < 0 ? PortRead{true, 0} : PortRead{false, got};
}

bool SerialPorts::WaitPortInput(int32_t index, int timeoutMs) {
  PortRecord* record = OpenRecord(index);
  if (!record || record->handle == InvalidPortHandle) {
    if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return false;
  }
  return SystemWaitInput(*record, timeoutMs);
}

std::string SerialPorts::PortDevicePath(int32_t index) const {
  if (!InTable(index)) return "";
  return givenDevices_[index].empty() ? SystemPortDevice(index) : givenDevices_[index];
}

void SerialPorts::UsePortDevice(int32_t index, const std::string& device) {
  if (InTable(index)) givenDevices_[index] = device;
}
