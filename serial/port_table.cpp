// The port table's rules, the same on every platform: index checks, record states, the receive
// buffer, the write sequence with direction control and echo drain, and the devices given.
#include "serial/port_table.h"

#include <chrono>
#include <thread>

#include "serial/port_table_system.h"

PortRecord PortTable[MaxPortIndex + 1];
int16_t ConfiguredPort;

namespace {

constexpr int32_t ReceiveBufferSize = 3000;
// After a direction-controlled write the transceiver hears its own bytes; they are read back and
// thrown away so that the reply parser never sees them.
constexpr bool EchoDrainEnabled = true;
constexpr int EchoDrainTries = 100;
constexpr auto EchoDrainPause = std::chrono::milliseconds(5);
// RTS raised means sending on the transceivers this tool drives.
constexpr bool RtsActiveHigh = true;

uint8_t EchoScratch[ReceiveBufferSize];
// Devices given for an index in place of the port's own, empty where none is given.
std::string GivenDevices[MaxPortIndex + 1];

PortRecord* OpenRecord(int32_t index) {
  if (index < 0 || index > MaxPortIndex || !PortTable[index].isOpen) return nullptr;
  return &PortTable[index];
}

void ReleaseHandle(PortRecord& record) {
  record.isOpen = 0;
  SystemClosePort(record.handle);
  record.handle = InvalidPortHandle;
}

void DrainEcho(const PortRecord& record, int32_t count) {
  int32_t remaining = count;
  for (int tries = 0; remaining > 0 && tries < EchoDrainTries; ++tries) {
    std::this_thread::sleep_for(EchoDrainPause);
    int32_t got = SystemRead(record.handle, EchoScratch,
                             remaining < ReceiveBufferSize ? remaining : ReceiveBufferSize);
    if (got > 0) remaining -= got;
  }
}

}  // namespace

PortRecord* OpenPort(int32_t index, uint32_t baud, uint8_t parity, uint8_t stopBits,
                     uint8_t byteSize, uint8_t directionControl, int32_t userValue,
                     PortFailure* failure) {
  if (index < 0 || index > MaxPortIndex) {
    if (failure) *failure = {PortSetup::NotOpened, ""};
    return nullptr;
  }
  PortRecord& record = PortTable[index];
  record.index = index;
  if (record.isOpen) ReleaseHandle(record);
  intptr_t handle = InvalidPortHandle;
  std::string systemMessage;
  PortSetup outcome = SystemOpenPort(PortDevicePath(index), {baud, parity, stopBits, byteSize},
                                     handle, systemMessage);
  if (outcome != PortSetup::Ready) {
    record.handle = InvalidPortHandle;
    if (failure) *failure = {outcome, systemMessage};
    return nullptr;
  }
  if (!record.receiveBuffer) record.receiveBuffer = new uint8_t[ReceiveBufferSize];
  record.handle = handle;
  record.userValue = userValue;
  record.directionControl = directionControl;
  record.isOpen = 1;
  return &record;
}

void ClosePort(int32_t index) {
  PortRecord* record = OpenRecord(index);
  if (!record) return;
  delete[] record->receiveBuffer;
  record->receiveBuffer = nullptr;
  ReleaseHandle(*record);
}

int32_t WritePort(int32_t index, const uint8_t* bytes, int32_t count) {
  PortRecord* record = OpenRecord(index);
  if (!record || count < 0 || (count > 0 && !bytes)) return 0;
  if (record->directionControl) SetTransmitDirection(1, record->handle);
  if (count > 0 &&
      !SystemWrite(record->handle, bytes, count, WriteTimeoutMs + WriteTimeoutPerByteMs * count)) {
    return 0;
  }
  SystemFlush(record->handle);
  if (!record->directionControl) return 2;
  SetTransmitDirection(0, record->handle);
  if (EchoDrainEnabled) DrainEcho(*record, count);
  return 2;
}

int16_t FlushPort(int16_t index) {
  PortRecord* record = OpenRecord(index);
  if (!record) return -2;
  if (record->handle == InvalidPortHandle) return -1;
  SystemFlush(record->handle);
  return 0;
}

int32_t SetResetLines(int32_t index, int32_t clear) {
  PortRecord* record = OpenRecord(index);
  if (!record) return 0;
  bool raised = clear == 0;
  SystemSetLine(record->handle, ModemLine::Dtr, raised);
  SystemSetLine(record->handle, ModemLine::Rts, raised);
  return 0;
}

int32_t SetTransmitDirection(int32_t sending, intptr_t handle) {
  bool raised = (sending != 0) == RtsActiveHigh;
  return SystemSetLine(handle, ModemLine::Rts, raised);
}

int32_t ReadPort(int32_t index, uint8_t* buffer, int32_t count) {
  PortRecord* record = OpenRecord(index);
  if (!record || !buffer || record->handle == InvalidPortHandle) return -1;
  if (count <= 0) return 0;
  return SystemRead(record->handle, buffer, count);
}

bool WaitPortInput(int32_t index, int timeoutMs) {
  PortRecord* record = OpenRecord(index);
  if (!record || record->handle == InvalidPortHandle) {
    if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return false;
  }
  return SystemWaitInput(record->handle, timeoutMs);
}

std::string PortDevicePath(int32_t index) {
  if (index < 0 || index > MaxPortIndex) return "";
  return GivenDevices[index].empty() ? SystemPortDevice(index) : GivenDevices[index];
}

void UsePortDevice(int32_t index, const std::string& device) {
  if (index >= 0 && index <= MaxPortIndex) GivenDevices[index] = device;
}

void ResetPortTable() {
  for (PortRecord& record : PortTable) {
    if (record.isOpen) ReleaseHandle(record);
    delete[] record.receiveBuffer;
    record = PortRecord{};
  }
  for (std::string& device : GivenDevices) device.clear();
  ConfiguredPort = 0;
}
