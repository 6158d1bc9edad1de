// Reading the configured port for the reply parser and the waits of the engine, which keep the
// windows responsive (messages every 5 ms) and wake as soon as the bootloader's bytes arrive.
#include <chrono>
#include <thread>

#include "engine/reply.h"
#include "forms/application.h"
#include "serial/port_table.h"

uint8_t AbortRequested;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Slice = std::chrono::milliseconds(5);
constexpr int SliceMs = 5;
constexpr int32_t ReadLimit = 3072;

uint8_t ReceiveBuffer[4000];

bool ConfiguredPortOpen() {
  return ConfiguredPort >= 0 && ConfiguredPort <= MaxPortIndex && PortTable[ConfiguredPort].isOpen;
}

int32_t ReadConfiguredPort() {
  if (!ConfiguredPortOpen()) return 0;
  int32_t count = ReadPort(ConfiguredPort, ReceiveBuffer, ReadLimit);
  return count > 0 ? count : 0;
}

// The stop request first: an operator's stop wins over an answer that came in the same poll.
ReplyEvent TakeEvent() {
  if (AbortRequested) {
    AbortRequested = 0;
    return -2;
  }
  if (ReplyParser.ackReceived) {
    ReplyParser.ackReceived = 0;
    return 1;
  }
  if (ReplyParser.refusalReceived) {
    ReplyParser.refusalReceived = 0;
    return -1;
  }
  return 0;
}

// Sleeps on the port until the slice ends, parsing bytes the moment they arrive; true as soon as
// they hold an acknowledgement. A refusal waits out the slice: a busy bootloader answers N at once
// and needs the time of the slice before the next try. A closed, silent or lost port sleeps out
// the slice instead of spinning.
bool ListenUntil(Clock::time_point end) {
  for (;;) {
    auto remaining = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (remaining <= 0) return false;
    if (!ConfiguredPortOpen() || !WaitPortInput(ConfiguredPort, static_cast<int>(remaining)) ||
        PollReplies() == 0) {
      std::this_thread::sleep_until(end);
      return false;
    }
    if (ReplyParser.ackReceived) return true;
  }
}

}  // namespace

int16_t PollReplies() {
  int32_t count = ReadConfiguredPort();
  for (int32_t i = 0; i < count; ++i) ParseReplyByte(ReceiveBuffer[i]);
  return static_cast<int16_t>(count);
}

void DrainInput() {
  while (ReadConfiguredPort() > 0) {
  }
}

int16_t ReadAndDiscard() {
  return static_cast<int16_t>(ReadConfiguredPort());
}

void PumpDelay(int milliseconds) {
  for (int remaining = milliseconds; remaining > 0; remaining -= SliceMs) {
    std::this_thread::sleep_for(Slice);
    Application.ProcessMessages();
  }
}

// Each 5 ms slice counts as one poll whether or not bytes came early, so a 2000 ms wait still
// means 400 silent slices before it gives up.
ReplyEvent WaitReply(int milliseconds) {
  for (int poll = 0; poll < milliseconds / SliceMs; ++poll) {
    bool answered = ListenUntil(Clock::now() + Slice);
    Application.ProcessMessages();
    if (!answered) PollReplies();
    ReplyEvent event = TakeEvent();
    if (event != 0) return event;
  }
  return 0;
}
