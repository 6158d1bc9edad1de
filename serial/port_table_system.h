// The operating system's side of the port table: opening and configuring a device, writing with a
// time-out, reading without blocking, modem lines and the output flush. One file per platform.
#pragma once

#include <cstdint>
#include <string>

#include "serial/port_table.h"

enum class ModemLine { Dtr, Rts };

// A write gives up after this much time plus so much per byte; a platform that sets the limit on
// the port itself sets it from these.
constexpr int64_t WriteTimeoutMs = 1000;
constexpr int64_t WriteTimeoutPerByteMs = 10;

// The device the system names a port index by.
std::string SystemPortDevice(int32_t index);
// Opens and configures `device`; on failure `systemMessage` holds the system's words for it.
// `places` says who answers for the drivers.
PortSetup SystemOpenPort(const std::string& device, const PortSettings& settings,
                         const SystemPlaces& places, intptr_t& handle, std::string& systemMessage);
void SystemClosePort(intptr_t handle);
// True when every byte was handed to the system within timeoutMs.
bool SystemWrite(intptr_t handle, const uint8_t* bytes, int32_t count, int64_t timeoutMs);
// Waits until the system has passed the output on to the line.
void SystemFlush(intptr_t handle);
// Bytes read, 0 when none are waiting, -1 when the read failed or the device is gone.
// The port's record keeps what a wait took from the driver for the next read.
int32_t SystemRead(PortRecord& port, uint8_t* buffer, int32_t count);
// True when bytes arrived within timeoutMs; a lost device sleeps the whole time and gives false.
bool SystemWaitInput(PortRecord& port, int timeoutMs);
// Asks the driver of an open device to pass on what it receives at once (a USB-serial adapter
// otherwise holds a short answer for its latency timer); a driver that cannot is left as it is.
// `calls` null: the system's own driver calls.
void SystemAskLowLatency(intptr_t handle, SerialDriverCalls* calls);
// The system call's result: 0 done, -1 refused (a pseudo-terminal has no modem lines).
int32_t SystemSetLine(intptr_t handle, ModemLine line, bool raised);
