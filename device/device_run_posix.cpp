// The device's event loop on POSIX systems: ppoll on the pseudo-terminal's master with the end
// signals let through only while waiting, the wire timing of the simulated line, and the answers
// that wait for the end of an erase or write or that a fault makes late.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "device/bootloader.h"
#include "device/device_run.h"
#include "device/pty_line.h"
#include "device/run_output.h"
#include "device/usb_adapter.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The updater writes a frame in one piece; a pause this long inside one means the rest is lost.
constexpr auto FrameGap = 200ms;
// Longer than the updater's longest wait (2000 ms), so that its last reads still find the device.
constexpr auto QuietAfterDone = 2500ms;
constexpr int AnswerReadTimeoutMs = 2000;
constexpr int WriteTimeoutMs = 1000;
// While nobody holds the slave the master reports a hang-up at once; pause instead of spinning.
constexpr auto HungUpPause = 20ms;
// Start bit, 8 data bits, 2 stop bits.
constexpr int64_t BitsPerByte = 11;
constexpr size_t ReadChunk = 4096;

volatile sig_atomic_t StopRequested = 0;

void OnStopSignal(int) {
  StopRequested = 1;
}

// Answer bytes the bootloader puts on the line at `due`.
struct ScheduledAnswer {
  Clock::time_point due;
  std::vector<uint8_t> bytes;
};

// The simulated wire: when the last received byte has fully arrived and when the line towards the
// updater is free again; the answers waiting for their time, in the order they are due; at the
// wire's far end the adapter, if any, that holds the answers.
struct WireClock {
  Clock::duration byteTime{0};
  Clock::time_point receiveFree;
  Clock::time_point sendFree;
  std::vector<ScheduledAnswer> scheduled;
  UsbAdapter adapter{std::chrono::milliseconds(0)};
};

WireClock MakeWireClock(const DeviceOptions& options) {
  WireClock wire;
  if (options.paceBaud > 0) {
    wire.byteTime = std::chrono::nanoseconds(BitsPerByte * 1000000000LL / options.paceBaud);
  }
  wire.adapter = UsbAdapter(std::chrono::milliseconds(options.adapterLatencyMs));
  return wire;
}

void WriteAll(int fd, const uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t written = write(fd, bytes + done, count - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd waiting{fd, POLLOUT, 0};
    if (poll(&waiting, 1, WriteTimeoutMs) <= 0) return;
  }
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) WriteAll(fd, bytes.data(), bytes.size());
}

// The answer starts on the wire once the line towards the updater is free, but never before
// `earliest`; each byte reaches the adapter when its last stop bit would have arrived, and the
// adapter passes it on.
void Send(const PtyLine& line, WireClock& wire, const std::vector<uint8_t>& answer,
          Clock::time_point earliest) {
  if (wire.byteTime == Clock::duration::zero()) {
    std::vector<uint8_t> passed;
    for (uint8_t byte : answer) {
      const std::vector<uint8_t> out = wire.adapter.Receive(byte, Clock::now());
      passed.insert(passed.end(), out.begin(), out.end());
    }
    WriteAll(line.master, passed);
    return;
  }
  Clock::time_point next = std::max(earliest, wire.sendFree);
  for (uint8_t byte : answer) {
    next += wire.byteTime;
    std::this_thread::sleep_until(next);
    WriteAll(line.master, wire.adapter.Receive(byte, next));
  }
  wire.sendFree = next;
}

// Long enough for the updater to read a stale K on its own before the answer that follows.
constexpr auto StaleAnswerLead = 5ms;

void Schedule(WireClock& wire, Clock::time_point arrived, const std::vector<TimedAnswer>& answers) {
  for (const TimedAnswer& answer : answers) {
    const Clock::time_point due = arrived + answer.after;
    auto later = std::upper_bound(
        wire.scheduled.begin(), wire.scheduled.end(), due,
        [](Clock::time_point when, const ScheduledAnswer& other) { return when < other.due; });
    wire.scheduled.insert(later, {due, answer.bytes});
  }
}

// The answers due by `now` go out: each at its time on a paced line, together without wire timing
// (a device on its own USB port sends what it answers within one USB frame).
void SendDue(const PtyLine& line, WireClock& wire, Clock::time_point now) {
  const auto due = std::find_if(wire.scheduled.begin(), wire.scheduled.end(),
                                [now](const ScheduledAnswer& answer) { return answer.due > now; });
  if (due == wire.scheduled.begin()) return;
  const bool paced = wire.byteTime != Clock::duration::zero();
  std::vector<uint8_t> together;
  for (auto answer = wire.scheduled.begin(); answer != due; ++answer) {
    if (paced) Send(line, wire, answer->bytes, answer->due);
    if (!paced) together.insert(together.end(), answer->bytes.begin(), answer->bytes.end());
  }
  wire.scheduled.erase(wire.scheduled.begin(), due);
  if (!paced) Send(line, wire, together, now);
}

// Every byte is answered right after its last stop bit would have arrived, or once the work it
// started is done: timing the answer from that moment rather than from a wake-up keeps the
// scheduler's delays off the simulated wire. Without wire timing the whole burst arrived at once,
// and what is due by its end goes out in one write.
void HandleBytes(const PtyLine& line, WireClock& wire, const uint8_t* bytes, size_t count) {
  const std::vector<uint8_t> stale = StaleAnswer();
  if (!stale.empty()) {
    Send(line, wire, stale, Clock::now());
    std::this_thread::sleep_for(StaleAnswerLead);
  }
  const bool paced = wire.byteTime != Clock::duration::zero();
  Clock::time_point arrived = std::max(Clock::now(), wire.receiveFree);
  for (size_t i = 0; i < count && !VanishDue(); ++i) {
    arrived += wire.byteTime;
    Schedule(wire, arrived, ReceiveByte(bytes[i]));
    if (paced) SendDue(line, wire, arrived);
  }
  if (!paced) SendDue(line, wire, arrived);
  EndOfBurst();
  wire.receiveFree = arrived;
}

// Sleeps until the last scheduled answer has gone out.
void SendAllScheduled(const PtyLine& line, WireClock& wire) {
  while (!wire.scheduled.empty()) {
    std::this_thread::sleep_until(wire.scheduled.front().due);
    SendDue(line, wire, wire.scheduled.front().due);
  }
}

std::optional<Clock::time_point> NextDeadline(Clock::time_point lastByte, const WireClock& wire,
                                              const DeviceOptions& options) {
  std::optional<Clock::time_point> deadline;
  auto consider = [&deadline](Clock::time_point when) {
    if (!deadline || when < *deadline) deadline = when;
  };
  if (!wire.scheduled.empty()) consider(wire.scheduled.front().due);
  if (const auto held = wire.adapter.Deadline()) consider(*held);
  if (FramePending()) consider(lastByte + FrameGap);
  if (AllDevicesDone()) consider(lastByte + QuietAfterDone);
  if (options.idleTimeoutSeconds > 0)
    consider(lastByte + std::chrono::seconds(options.idleTimeoutSeconds));
  return deadline;
}

// Empty while the device goes on; otherwise why it ends.
std::string CheckDeadlines(Clock::time_point lastByte, const DeviceOptions& options) {
  Clock::time_point now = Clock::now();
  if (FramePending() && now >= lastByte + FrameGap) DropPartialFrame();
  if (AllDevicesDone() && now >= lastByte + QuietAfterDone) return "done";
  if (options.idleTimeoutSeconds > 0 &&
      now >= lastByte + std::chrono::seconds(options.idleTimeoutSeconds)) {
    return "idle";
  }
  return "";
}

timespec TimeUntil(Clock::time_point when) {
  auto left = std::max(Clock::duration::zero(), when - Clock::now());
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  return {static_cast<time_t>(seconds.count()),
          static_cast<long>(
              std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
}

std::string Serve(const PtyLine& line, const DeviceOptions& options, const sigset_t& waitMask) {
  WireClock wire = MakeWireClock(options);
  Clock::time_point lastByte = Clock::now();
  uint8_t buffer[ReadChunk];
  while (!StopRequested) {
    SendDue(line, wire, Clock::now());
    WriteAll(line.master, wire.adapter.TakeDue(Clock::now()));
    std::optional<Clock::time_point> deadline = NextDeadline(lastByte, wire, options);
    timespec timeout = deadline ? TimeUntil(*deadline) : timespec{};
    pollfd input{line.master, POLLIN, 0};
    int ready = ppoll(&input, 1, deadline ? &timeout : nullptr, &waitMask);
    if (ready < 0 && errno != EINTR) return "lost";
    if (ready <= 0) {
      std::string end = ready == 0 ? CheckDeadlines(lastByte, options) : "";
      if (!end.empty()) return end;
      continue;
    }
    if (input.revents & POLLIN) {
      ssize_t got = read(line.master, buffer, sizeof buffer);
      if (got > 0) {
        lastByte = Clock::now();
        HandleBytes(line, wire, buffer, static_cast<size_t>(got));
        if (VanishDue()) {
          SendAllScheduled(line, wire);
          WriteAll(line.master, wire.adapter.TakeAll());
          WaitUntilRead(line, AnswerReadTimeoutMs);
          return "vanished";
        }
        continue;
      }
      if (got < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) return "lost";
    }
    std::this_thread::sleep_for(HungUpPause);
  }
  return "signal";
}

// The end signals are blocked except inside ppoll, so that none is lost between two waits.
sigset_t CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigset_t stops, previous;
  sigemptyset(&stops);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signal, &action, nullptr);
    sigaddset(&stops, signal);
  }
  signal(SIGPIPE, SIG_IGN);
  sigprocmask(SIG_BLOCK, &stops, &previous);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&previous, signal);
  return previous;
}

int Fail(PtyLine& line, const std::string& error) {
  std::cerr << "kestrel-device: " << error << std::endl;
  ClosePtyLine(line);
  return 1;
}

}  // namespace

int RunSimulatedDevice(const DeviceOptions& options) {
  sigset_t waitMask = CatchStopSignals();
  StartBootloader(options);
  PtyLine line;
  std::string error, warning;
  if (!OpenPtyLine(line, error)) return Fail(line, error);
  if (options.linkIndex >= 0 && !PlacePortLink(line, options.linkIndex, error, warning)) {
    return Fail(line, error);
  }
  if (!warning.empty()) std::cerr << "kestrel-device: " << warning << std::endl;
  std::cout << line.slavePath << std::endl;
  std::string end = Serve(line, options, waitMask);
  if (end == "vanished" && options.faults.reappear) {
    ClosePtyLine(line);
    Reappear();
    if (!OpenPtyLine(line, error)) return Fail(line, error);
    if (options.linkIndex >= 0 && !PlacePortLink(line, options.linkIndex, error, warning)) {
      return Fail(line, error);
    }
    end = Serve(line, options, waitMask);
  }
  ClosePtyLine(line);
  if (!WriteRunOutputs(options, end, error)) {
    std::cerr << "kestrel-device: " << error << std::endl;
    return 1;
  }
  return 0;
}
