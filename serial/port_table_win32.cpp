// Serial ports on Windows through the communications API: exclusive, synchronous handles whose
// reads return at once, so that the engine's 5 ms polling never stalls the windows.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// windows.h first: the multimedia timer calls build on its types.
#include <mmsystem.h>

#include <chrono>
#include <string>

#include "platform/deadline.h"
#include "platform/system_error.h"
#include "serial/port_table.h"
#include "serial/port_table_system.h"

namespace {

// The driver's queues: a whole reply stream fits in, a frame of the largest block goes out whole.
constexpr DWORD InputQueueBytes = 0x8000;
constexpr DWORD OutputQueueBytes = 0x2400;
// A read returns at once with whatever has arrived, possibly nothing; a write gives up after the
// time the port table allows it.
constexpr COMMTIMEOUTS WorkingTimeouts = {MAXDWORD, 0, 0, WriteTimeoutPerByteMs, WriteTimeoutMs};
// The system timer ticks every 15.6 ms unless a program asks for finer steps; the engine's 5 ms
// slices, its sleeps and the read time-outs of the waits would otherwise last a whole tick. It is
// asked for while a port is open, which is while the engine waits on one.
constexpr UINT TimerStepMs = 1;

HANDLE Handle(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// The system's message is taken before closing, which may change the last error.
PortSetup Abandon(HANDLE port, PortSetup outcome, std::string& systemMessage) {
  systemMessage = SystemErrorText(GetLastError());
  CloseHandle(port);
  return outcome;
}

// No flow control of any kind, no parity checking, no error replacement, null bytes passed on;
// DTR and RTS stay where SetResetLines and the direction control put them. Every other field
// keeps what the driver reported.
void ApplyLineSettings(DCB& state, const PortSettings& wanted) {
  state.BaudRate = wanted.baud;
  state.fBinary = 1;
  state.fParity = 0;
  state.fOutxCtsFlow = 0;
  state.fOutxDsrFlow = 0;
  state.fDtrControl = DTR_CONTROL_DISABLE;
  state.fDsrSensitivity = 0;
  state.fTXContinueOnXoff = 0;
  state.fOutX = 0;
  state.fInX = 0;
  state.fErrorChar = 0;
  state.fNull = 0;
  state.fRtsControl = RTS_CONTROL_DISABLE;
  state.fAbortOnError = 0;
  state.ByteSize = wanted.byteSize;
  state.Parity = wanted.parity;
  state.StopBits = wanted.stopBits;
}

}  // namespace

std::string SystemPortDevice(int32_t index) {
  if (index < 0 || index > MaxPortIndex) return "";
  // The \\.\ form names COM10 and above too, which the plain name does not.
  return "\\\\.\\COM" + std::to_string(index + 1);
}

// Share mode 0: no other program, and no second opening here, may use the port at the same time.
PortSetup SystemOpenPort(const std::string& device, const PortSettings& settings,
                         const SystemPlaces& /*places*/, intptr_t& handle,
                         std::string& systemMessage) {
  HANDLE port = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    systemMessage = SystemErrorText(device.empty() ? ERROR_FILE_NOT_FOUND : GetLastError());
    return PortSetup::NotOpened;
  }
  FlushFileBuffers(port);
  DCB state{};
  state.DCBlength = sizeof state;
  if (!GetCommState(port, &state)) return Abandon(port, PortSetup::NoState, systemMessage);
  ApplyLineSettings(state, settings);
  if (!SetCommState(port, &state)) return Abandon(port, PortSetup::Refused, systemMessage);
  if (!SetupComm(port, InputQueueBytes, OutputQueueBytes)) {
    return Abandon(port, PortSetup::NoState, systemMessage);
  }
  // Bytes the line carried before this opening answer nothing the program sent.
  PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
  COMMTIMEOUTS timeouts = WorkingTimeouts;
  if (!SetCommTimeouts(port, &timeouts)) {
    return Abandon(port, PortSetup::TimeoutsRefused, systemMessage);
  }
  timeBeginPeriod(TimerStepMs);
  handle = reinterpret_cast<intptr_t>(port);
  return PortSetup::Ready;
}

void SystemClosePort(intptr_t handle) {
  CloseHandle(Handle(handle));
  timeEndPeriod(TimerStepMs);
}

// The port's write time-outs, set at opening, give the same limit as timeoutMs; a write that ran
// out of time hands on fewer bytes than asked.
bool SystemWrite(intptr_t handle, const uint8_t* bytes, int32_t count, int64_t /*timeoutMs*/) {
  DWORD written = 0;
  return WriteFile(Handle(handle), bytes, static_cast<DWORD>(count), &written, nullptr) &&
         written == static_cast<DWORD>(count);
}

void SystemFlush(intptr_t handle) {
  FlushFileBuffers(Handle(handle));
}

// A byte that a wait took is handed out alone: most answers are that one byte (K or N), and a
// read fewer of the system saves a round trip per frame where the driver is far away (Wine).
int32_t SystemRead(PortRecord& port, uint8_t* buffer, int32_t count) {
  if (port.waitedByte) {
    buffer[0] = *port.waitedByte;
    port.waitedByte.reset();
    return 1;
  }
  DWORD read = 0;
  if (!ReadFile(Handle(port.handle), buffer, static_cast<DWORD>(count), &read, nullptr)) return -1;
  return static_cast<int32_t>(read);
}

// For the length of the wait the port's read waits for one byte, then returns to reading at once:
// a read is the one way a synchronous handle can sleep until input arrives, and the byte it took
// is kept in the port's record for the next read.
// The read's time-out may end before the time (the driver counts in its own steps): the wait reads
// again for the rest, so that only a byte ends it early. A lost device fails the read at once;
// sleeping out the time keeps the caller's polling loop from spinning on it.
bool SystemWaitInput(PortRecord& port, int timeoutMs) {
  if (port.waitedByte) return true;
  const intptr_t handle = port.handle;
  // The steady clock, not the tick count, whose steps of up to 16 ms would stretch a 5 ms wait.
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
  // The first read waits the whole time; one that ended early reads again for the whole
  // milliseconds left, and what is left below one is slept.
  int64_t readMs = timeoutMs > 0 ? timeoutMs : 0;
  bool timed = false;
  bool received = false;
  for (bool first = true; first || readMs > 0; first = false) {
    COMMTIMEOUTS waiting = WorkingTimeouts;
    if (readMs > 0) {
      waiting.ReadIntervalTimeout = 0;
      waiting.ReadTotalTimeoutConstant = static_cast<DWORD>(readMs);
      timed = true;
    }
    uint8_t byte = 0;
    DWORD read = 0;
    if ((readMs > 0 && !SetCommTimeouts(Handle(handle), &waiting)) ||
        !ReadFile(Handle(handle), &byte, 1, &read, nullptr)) {
      break;
    }
    if (read == 1) {
      port.waitedByte = byte;
      received = true;
      break;
    }
    readMs = std::chrono::duration_cast<std::chrono::milliseconds>(end -
                                                                   std::chrono::steady_clock::now())
                 .count();
  }
  if (timed) {
    COMMTIMEOUTS working = WorkingTimeouts;
    SetCommTimeouts(Handle(handle), &working);
  }
  if (received) return true;
  SleepUntilDeadline(end);
  return false;
}

int32_t SystemSetLine(intptr_t handle, ModemLine line, bool raised) {
  DWORD function = line == ModemLine::Dtr ? (raised ? SETDTR : CLRDTR) : (raised ? SETRTS : CLRRTS);
  return EscapeCommFunction(Handle(handle), function) ? 0 : -1;
}
