// Reading the session's link for the reply parser, and the waits of the engine, which hand the
// front end its message processing every 5 ms and wake as soon as the bootloader's bytes arrive.
#include <algorithm>
#include <chrono>

#include "engine/link.h"
#include "engine/reply.h"
#include "engine/run_events.h"
#include "engine/run_state.h"

namespace {

using Clock = LinkClock;
constexpr auto Slice = std::chrono::milliseconds(5);
constexpr int SliceMs = 5;
constexpr int32_t ReadLimit = 3072;
static_assert(ReadLimit <= sizeof RunState::receiveBuffer);

int32_t ReadLink(RunState& run) {
  return run.link->Read(run.receiveBuffer, ReadLimit);
}

// The stop request first: an operator's stop wins over an answer that came in the same poll.
ReplyEvent TakeEvent(RunState& run) {
  ReplyParserState& parser = run.parser;
  if (run.stopRequested) {
    run.stopRequested = false;
    return ReplyEvent::Stopped;
  }
  if (parser.ackReceived) {
    parser.ackReceived = 0;
    return ReplyEvent::Acknowledged;
  }
  if (parser.refusalReceived) {
    parser.refusalReceived = 0;
    return ReplyEvent::Refused;
  }
  return ReplyEvent::Nothing;
}

// Sleeps on the port until the slice ends, parsing bytes the moment they arrive; true as soon as
// they hold an acknowledgement. A refusal waits out the slice: a busy bootloader answers N at once
// and needs the time of the slice before the next try. A closed, silent or lost port sleeps out
// the slice instead of spinning.
bool ListenUntil(RunState& run, Clock::time_point end) {
  Link& link = *run.link;
  for (;;) {
    auto remaining = std::chrono::ceil<std::chrono::milliseconds>(end - link.Now()).count();
    if (remaining <= 0) return false;
    if (!link.WaitInput(static_cast<int>(remaining)) || PollReplies(run) == 0) {
      link.SleepUntil(end);
      return false;
    }
    if (run.parser.ackReceived) return true;
  }
}

}  // namespace

int16_t PollReplies(RunState& run) {
  int32_t count = ReadLink(run);
  for (int32_t i = 0; i < count; ++i) ParseReplyByte(run.device, run.parser, run.receiveBuffer[i]);
  return static_cast<int16_t>(count);
}

void DrainInput(RunState& run) {
  while (ReadLink(run) > 0) {
  }
}

int16_t ReadAndDiscard(RunState& run) {
  return static_cast<int16_t>(ReadLink(run));
}

void PumpDelay(RunState& run, int milliseconds) {
  Link& link = *run.link;
  for (int remaining = milliseconds; remaining > 0; remaining -= SliceMs) {
    link.SleepUntil(link.Now() + Slice);
    run.events->ProcessMessages();
  }
}

// Each 5 ms slice counts as one poll whether or not bytes came, so a 2000 ms wait still means 400
// slices before it gives up.
ReplyEvent WaitReply(RunState& run, int milliseconds) {
  for (int poll = 0; poll < milliseconds / SliceMs; ++poll) {
    bool answered = ListenUntil(run, run.link->Now() + Slice);
    run.events->ProcessMessages();
    if (!answered) PollReplies(run);
    ReplyEvent event = TakeEvent(run);
    if (event != ReplyEvent::Nothing) return event;
  }
  return ReplyEvent::Nothing;
}
