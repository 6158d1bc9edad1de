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
// Start bit, 8 data bits, 2 stop bits.
constexpr int64_t BitsPerByte = 11;
// A line whose clock ran 10 % fast would no longer be understood at the far end.
constexpr int64_t FastestLinePercent = 90;
// After the frame has crossed the line a refusal still needs its own byte, a USB frame each way
// and the adapter's forwarding delay (up to 16 ms before an adapter passes on a lone byte).
constexpr auto RefusalTime = std::chrono::milliseconds(30);

// The times that set apart a frame's answer from a stray byte that crossed the frame.
struct AnswerWindow {
  Clock::time_point earliest;   // nothing read before this can have answered the frame
  Clock::time_point holdUntil;  // an early K stands unless a refusal has come by then
  bool heldAck = false;
  // A refusal came before `earliest`: the late refusal of the frame before, unless nothing else
  // comes and the link has no wire time.
  bool heldRefusal = false;
};

int32_t ReadLink(RunState& run) {
  return run.link->Read(run.receiveBuffer, ReadLimit);
}

// The stop request first: an operator's stop wins over an answer that came in the same poll. For a
// frame a refusal wins over a K of the same slice, which may be a stray or a refusal damaged on
// the line, while a refusal is never made up.
ReplyEvent TakeEvent(RunState& run, bool refusalWins) {
  ReplyParserState& parser = run.parser;
  if (run.stopRequested) {
    run.stopRequested = false;
    return ReplyEvent::Stopped;
  }
  if (refusalWins && parser.refusalReceived) {
    parser.refusalReceived = 0;
    parser.ackReceived = 0;
    return ReplyEvent::Refused;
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

// The clock is read after the bytes: whatever a read returns before the frame can have reached
// the device is no answer to it on a serial line, so its K is held back instead of taken, and its
// N is the late refusal of the frame before.
int16_t PollAnswer(RunState& run, AnswerWindow* window) {
  int16_t count = PollReplies(run);
  if (window == nullptr || run.link->Now() >= window->earliest) return count;
  if (run.parser.ackReceived) {
    run.parser.ackReceived = 0;
    window->heldAck = true;
  }
  if (run.parser.refusalReceived) {
    run.parser.refusalReceived = 0;
    window->heldRefusal = true;
  }
  return count;
}

// Sleeps on the port until the slice ends, parsing bytes the moment they arrive; true as soon as
// they hold an acknowledgement. A refusal waits out the slice: a busy bootloader answers N at once
// and needs the time of the slice before the next try. A closed, silent or lost port sleeps out
// the slice instead of spinning.
bool ListenUntil(RunState& run, Clock::time_point end, AnswerWindow* window) {
  Link& link = *run.link;
  for (;;) {
    auto remaining = std::chrono::ceil<std::chrono::milliseconds>(end - link.Now()).count();
    if (remaining <= 0) return false;
    if (!link.WaitInput(static_cast<int>(remaining)) || PollAnswer(run, window) == 0) {
      link.SleepUntil(end);
      return false;
    }
    if (run.parser.ackReceived) return true;
  }
}

// Early answers that nothing after them contradicted are the answer after all: this link has no
// wire time. An early K with an early N is a refusal of this frame or of the one before: both go
// out again.
ReplyEvent TakeHeldAnswer(RunState& run, const AnswerWindow& window) {
  run.linkAnswersEarly = true;
  if (!window.heldRefusal) return ReplyEvent::Acknowledged;
  return window.heldAck ? ReplyEvent::EarlierRefused : ReplyEvent::Refused;
}

bool Holding(const AnswerWindow* window) {
  return window != nullptr && (window->heldAck || window->heldRefusal);
}

// The frame's own answer, or that the frame before has to go out again first.
ReplyEvent Answered(ReplyEvent event, const AnswerWindow* window) {
  bool earlier = window != nullptr && window->heldRefusal && event != ReplyEvent::Stopped;
  return earlier ? ReplyEvent::EarlierRefused : event;
}

// Each 5 ms slice counts as one poll whether or not bytes came early, so a 2000 ms wait still
// means 400 silent slices before it gives up.
ReplyEvent Wait(RunState& run, int milliseconds, AnswerWindow* window, bool refusalWins) {
  for (int poll = 0; poll < milliseconds / SliceMs; ++poll) {
    bool answered = ListenUntil(run, run.link->Now() + Slice, window);
    run.events->ProcessMessages();
    // For a frame, an N that came right behind its K while messages were processed still counts.
    if (!answered || refusalWins) PollAnswer(run, window);
    ReplyEvent event = TakeEvent(run, refusalWins);
    if (event != ReplyEvent::Nothing) return Answered(event, window);
    if (Holding(window) && run.link->Now() >= window->holdUntil) {
      return TakeHeldAnswer(run, *window);
    }
  }
  return Holding(window) ? TakeHeldAnswer(run, *window) : ReplyEvent::Nothing;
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

ReplyEvent WaitReply(RunState& run, int milliseconds) {
  return Wait(run, milliseconds, nullptr, false);
}

bool ForgetEarlierReplies(RunState& run) {
  bool refused = false;
  for (int32_t count; (count = ReadLink(run)) > 0;) {
    const uint8_t* begin = run.receiveBuffer;
    refused |= std::find(begin, begin + count, RefusalByte) != begin + count;
  }
  ReplyParserState& parser = run.parser;
  parser.ackReceived = 0;
  parser.refusalReceived = 0;
  parser.recordState = 0;
  parser.recordIndex = 0;
  parser.recordLength = 0;
  return refused;
}

// The frame cannot reach the device sooner than the line carries it from the start of the write,
// however early the write returns (a USB adapter takes the bytes long before they are sent). Over
// a link without wire time the first early K shows it, and later answers end the wait at once.
ReplyEvent WaitFrameReply(RunState& run, int milliseconds, Clock::time_point sentAt,
                          int frameBytes) {
  const uint32_t baud = run.link->BaudRate();
  if (run.linkAnswersEarly || baud == 0) return Wait(run, milliseconds, nullptr, true);
  std::chrono::nanoseconds wire(frameBytes * BitsPerByte * 1000000000LL / baud);
  // The answer's own byte crosses the line after the frame: a K read sooner is no answer to it,
  // however short the frame (a late duplicate K after the fourth byte of a six-byte frame).
  std::chrono::nanoseconds answered((frameBytes + 1) * BitsPerByte * 1000000000LL / baud);
  AnswerWindow window{sentAt + answered * FastestLinePercent / 100, sentAt + wire + RefusalTime};
  return Wait(run, milliseconds, &window, true);
}
