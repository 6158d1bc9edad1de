// Serial ports on POSIX systems through termios: exclusive, raw, non-blocking devices whose reads
// return at once, so that the engine's 5 ms polling never stalls the windows.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/deadline.h"
#include "serial/port_table.h"
#include "serial/port_table_system.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BaudCode {
  uint32_t baud;
  speed_t code;
};
constexpr std::array<BaudCode, 22> BaudCodes{
    {{50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
     {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
     {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
     {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
     {576000, B576000}, {921600, B921600}}};

// Parity in the coding of the port table's callers: none, odd, even, mark, space. Mark and space
// are a parity bit that is always 1 or 0 (CMSPAR).
constexpr std::array<tcflag_t, 5> ParityFlags{0, PARENB | PARODD, PARENB, PARENB | PARODD | CMSPAR,
                                              PARENB | CMSPAR};
// One, one and a half, two stop bits; a UART without one and a half sends two.
constexpr std::array<tcflag_t, 3> StopFlags{0, CSTOPB, CSTOPB};
constexpr std::array<tcflag_t, 4> SizeFlags{CS5, CS6, CS7, CS8};
constexpr uint8_t SmallestByteSize = 5;

int Descriptor(intptr_t handle) {
  return static_cast<int>(handle);
}

bool FindBaud(uint32_t baud, speed_t& code) {
  for (const BaudCode& entry : BaudCodes) {
    if (entry.baud == baud) {
      code = entry.code;
      return true;
    }
  }
  return false;
}

// Raw 8-bit transfer with no flow control of any kind and no character handling; the modem lines
// stay where SetResetLines puts them, and CLOCAL keeps a missing carrier from blocking the port.
bool ApplyLineSettings(int fd, termios& settings, const PortSettings& wanted) {
  speed_t speed;
  if (!FindBaud(wanted.baud, speed) || wanted.parity >= ParityFlags.size() ||
      wanted.stopBits >= StopFlags.size() || wanted.byteSize < SmallestByteSize ||
      wanted.byteSize >= SmallestByteSize + SizeFlags.size()) {
    errno = EINVAL;
    return false;
  }
  cfmakeraw(&settings);
  settings.c_iflag &= ~(IXOFF | IXANY | INPCK);
  settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  settings.c_cflag |= CLOCAL | CREAD | SizeFlags[wanted.byteSize - SmallestByteSize] |
                      ParityFlags[wanted.parity] | StopFlags[wanted.stopBits];
  return cfsetispeed(&settings, speed) == 0 && cfsetospeed(&settings, speed) == 0 &&
         tcsetattr(fd, TCSANOW, &settings) == 0;
}

// A read returns at once with whatever has arrived, possibly nothing.
bool ApplyReadTimeouts(int fd, termios& settings) {
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// The system's message is taken before closing, which may change errno.
PortSetup Abandon(int fd, PortSetup outcome, std::string& systemMessage) {
  systemMessage = std::strerror(errno);
  if (fd >= 0) SystemClosePort(fd);
  return outcome;
}

bool HungUp(short events) {
  return events & (POLLHUP | POLLERR | POLLNVAL);
}

int RemainingMs(Clock::time_point end) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// Two programs must never share a port: flock refuses a second holder even for root, and
// TIOCEXCL keeps out programs that do not lock. O_NOCTTY keeps a lost device from sending SIGHUP.
PortSetup SystemOpenPort(const std::string& device, const PortSettings& settings,
                         const SystemPlaces& places, intptr_t& handle, std::string& systemMessage) {
  if (device.empty()) errno = ENOENT;
  int fd = device.empty() ? -1 : open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Abandon(fd, PortSetup::NotOpened, systemMessage);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return Abandon(fd, PortSetup::NotOpened, systemMessage);
  ioctl(fd, TIOCEXCL);
  SystemFlush(fd);
  termios current;
  if (tcgetattr(fd, &current) != 0) return Abandon(fd, PortSetup::NoState, systemMessage);
  if (!ApplyLineSettings(fd, current, settings)) {
    return Abandon(fd, PortSetup::Refused, systemMessage);
  }
  if (!ApplyReadTimeouts(fd, current)) {
    return Abandon(fd, PortSetup::TimeoutsRefused, systemMessage);
  }
  SystemAskLowLatency(fd, places.driverCalls);
  handle = fd;
  return PortSetup::Ready;
}

// Exclusive use ends with the handle, so that the next opening of the port finds it free.
void SystemClosePort(intptr_t handle) {
  int fd = Descriptor(handle);
  ioctl(fd, TIOCNXCL);
  close(fd);
}

bool SystemWrite(intptr_t handle, const uint8_t* bytes, int32_t count, int64_t timeoutMs) {
  int fd = Descriptor(handle);
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int32_t done = 0;
  while (done < count) {
    ssize_t written = write(fd, bytes + done, static_cast<size_t>(count - done));
    if (written > 0) {
      done += static_cast<int32_t>(written);
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd waiting{fd, POLLOUT, 0};
    int ready = poll(&waiting, 1, RemainingMs(end));
    if (ready == 0 || (ready > 0 && HungUp(waiting.revents))) return false;
    if (ready < 0 && errno != EINTR) return false;
  }
  return true;
}

void SystemFlush(intptr_t handle) {
  tcdrain(Descriptor(handle));
}

// With VMIN and VTIME 0 a read of an empty port gives 0 just like a hung-up one; poll tells the
// two apart.
int32_t SystemRead(PortRecord& port, uint8_t* buffer, int32_t count) {
  int fd = Descriptor(port.handle);
  ssize_t got = read(fd, buffer, static_cast<size_t>(count));
  if (got > 0) return static_cast<int32_t>(got);
  if (got < 0) return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
  pollfd state{fd, POLLIN, 0};
  return poll(&state, 1, 0) > 0 && HungUp(state.revents) ? -1 : 0;
}

// A hung-up device reports itself ready at once and for ever; sleeping out the time keeps the
// caller's polling loop from spinning on it.
bool SystemWaitInput(PortRecord& port, int timeoutMs) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    pollfd waiting{Descriptor(port.handle), POLLIN, 0};
    int ready = poll(&waiting, 1, RemainingMs(end));
    if (ready > 0 && !HungUp(waiting.revents)) return true;
    if (ready < 0 && errno == EINTR) continue;
    SleepUntilDeadline(end);
    return false;
  }
}

int32_t SystemSetLine(intptr_t handle, ModemLine line, bool raised) {
  int bits = line == ModemLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
  return ioctl(Descriptor(handle), raised ? TIOCMBIS : TIOCMBIC, &bits);
}
