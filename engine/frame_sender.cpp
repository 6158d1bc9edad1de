// The checked frames of one write: every send and every K and N counted, the answer times that
// keep a frame open to a late refusal, and the frames that a refusal sends again.
#include "engine/frame_sender.h"

#include <algorithm>

#include "engine/frame_plan.h"
#include "engine/reply.h"
#include "engine/run_events.h"
#include "engine/run_state.h"

namespace {

using Clock = LinkClock;
constexpr int ReplyWaitMs = 2000;
constexpr auto Slice = std::chrono::milliseconds(5);
constexpr int SliceMs = 5;
constexpr int32_t ReadLimit = 3072;
static_assert(ReadLimit <= sizeof RunState::receiveBuffer);
// Start bit, 8 data bits, 2 stop bits.
constexpr int64_t BitsPerByte = 11;
// A line whose clock ran 10 % fast would no longer be understood at the far end.
constexpr int64_t FastestLinePercent = 90;
// A run whose device answers slower than its family's longest answer keeps twice its slowest.
constexpr auto MaxAnswerBound = std::chrono::milliseconds(ReplyWaitMs);
// Answers in a row that come before their frame could have crossed the line (and that nothing
// contradicted) before the link is taken to have no wire time, and answers in a row that come
// after it before it is taken to have wire time again: one slow answer (a page erase on a device
// with its own USB port) or one stray decides nothing.
constexpr int AnswersToJudgeTheLine = 3;

}  // namespace

FrameSender::FrameSender(RunState& run, std::chrono::milliseconds longestAnswer)
    : run_(run), answerFloor_(longestAnswer) {}

FrameResult FrameSender::Send(OutgoingFrame frame) {
  frame.bytes.push_back(FrameChecksum(frame.bytes.data(), static_cast<int>(frame.bytes.size())));
  frames_.push_back({std::move(frame.bytes), frame.kind, frame.eraseUnit, {}});
  attempt_ = 0;
  return SendFrom(frames_.size() - 1, false);
}

FrameResult FrameSender::Settle() {
  attempt_ = 0;
  return SendFrom(frames_.size(), true);
}

FrameResult FrameSender::SendFrom(size_t next, bool settle) {
  for (;;) {
    Step step;
    if (next < frames_.size()) {
      step = Exchange(next);
    } else if (settle) {
      step = WaitQuiet();
    } else {
      return FrameResult::Taken;
    }
    switch (step.result) {
      case FrameResult::Taken:
        if (next >= frames_.size()) return FrameResult::Taken;
        ++next;
        break;
      case FrameResult::Refused:
        // The bootloader answers N when a frame arrived damaged: the same bytes go out again.
        run_.events->Resend(attempt_);
        if (++attempt_ >= run_.options.maxSends) return FrameResult::Refused;
        next = step.from;
        break;
      default:
        return step.result;
    }
  }
}

FrameSender::Step FrameSender::Exchange(size_t index) {
  const Step drained = Drain();
  if (drained.result != FrameResult::Taken) return drained;
  Link& link = *run_.link;
  Sent& frame = frames_[index];
  const Clock::time_point sentAt = link.Now();
  // A frame that cannot be sent gets no answer: no need to wait for one.
  if (!link.Write(frame.bytes.data(), static_cast<int32_t>(frame.bytes.size()))) {
    return {FrameResult::NoReply};
  }
  ++sends_;
  sentCount_ = std::max(sentCount_, index + 1);
  const Clock::duration wire = WireTime(frame.bytes.size());
  // The answer's own byte crosses the line after the frame: a K read sooner answers something
  // else, however short the frame.
  const Clock::duration answered = WireTime(frame.bytes.size() + 1);
  frame.settledAt = sentAt + answered + AnswerBound();
  quietAt_ = std::max(quietAt_, frame.settledAt);
  const Clock::time_point earliest = sentAt + answered * FastestLinePercent / 100;
  // A K whose arrival may lie before `earliest` may be a stray: it stands only if no K that
  // surely came later follows within the device's answer time.
  const Clock::time_point holdUntil = frame.settledAt;

  // Until a read has begun at `earliest` or later, a K read may have come before it: the first
  // read waits for that time, and whatever it finds is held. Over a link taken to have no wire
  // time every K is taken as it comes.
  bool probed = answersEarly_;
  bool held = false;
  bool taken = false;
  bool refused = false;
  Clock::time_point refusedAt{};
  const auto onAnswers = [&](Clock::time_point since, int acks, int refusals, bool surelyLater) {
    if (refusals > 0) {
      refused = true;
      refusedAt = since;
      return true;
    }
    if (acks == 0) return false;
    if (!surelyLater) {
      held = true;
      return false;
    }
    const Clock::time_point readEnd = link.Now();
    if (readEnd >= earliest) {
      earlyStreak_ = 0;
      if (++timelyStreak_ >= AnswersToJudgeTheLine) answersEarly_ = false;
      longestAnswer_ = std::max(longestAnswer_, readEnd - (sentAt + wire));
    } else {
      timelyStreak_ = 0;
    }
    taken = true;
    return true;
  };
  for (int poll = 0; poll < ReplyWaitMs / SliceMs; ++poll) {
    const Clock::time_point end = link.Now() + Slice;
    if (!probed) {
      link.SleepUntil(std::min(end, earliest));
      if (link.Now() >= earliest) {
        probed = true;
        Clock::time_point since;
        int acks = 0;
        int refusals = 0;
        if (ReadAnswers(since, acks, refusals) > 0) onAnswers(since, acks, refusals, false);
      }
    }
    if (probed && !refused) {
      ListenSlice(end, [&](Clock::time_point since, int acks, int refusals) {
        return onAnswers(since, acks, refusals, true);
      });
    }
    run_.events->ProcessMessages();
    // An operator's stop wins over an answer that came in the same poll.
    if (run_.stopRequested) {
      run_.stopRequested = false;
      return {FrameResult::Stopped};
    }
    if (refused) return Decide(index, refusedAt);
    if (taken) return {FrameResult::Taken};
    if (held && link.Now() >= holdUntil) {
      timelyStreak_ = 0;
      if (++earlyStreak_ >= AnswersToJudgeTheLine) answersEarly_ = true;
      return {FrameResult::Taken};
    }
  }
  return {held ? FrameResult::Taken : FrameResult::NoReply};
}

FrameSender::Step FrameSender::Drain() {
  Clock::time_point since;
  int acks = 0;
  int refusals = 0;
  // Before the first frame nothing can be an answer: whatever waits is thrown away uncounted.
  if (sends_ == 0) {
    while (ReadAnswers(since, acks, refusals) > 0) {
    }
    accounted_ = answers_;
    return {FrameResult::Taken};
  }
  while (ReadAnswers(since, acks, refusals) > 0) {
    if (refusals > 0) return Decide(frames_.size(), since);
  }
  return {FrameResult::Taken};
}

FrameSender::Step FrameSender::WaitQuiet() {
  Clock::time_point refusedAt;
  switch (Listen(quietAt_, &refusedAt)) {
    case Heard::Stopped:
      return {FrameResult::Stopped};
    case Heard::Refusal:
      return Decide(frames_.size(), refusedAt);
    case Heard::Quiet:
      break;
  }
  return {FrameResult::Taken};
}

FrameSender::Step FrameSender::Decide(size_t inHand, Clock::time_point since) {
  // Before any frame of the write went out a refusal answers none of them.
  if (sentCount_ == 0) return {FrameResult::Taken};
  // The frames that could have sent the refusal: the one in hand and every one still inside its
  // answer time when it may have come.
  size_t earliest = inHand;
  for (size_t k = 0; k < frames_.size(); ++k) {
    if (frames_[k].settledAt > since) {
      earliest = std::min(earliest, k);
      break;
    }
  }
  // Every answer still to come is counted before anything goes out again.
  if (Listen(quietAt_, nullptr) == Heard::Stopped) return {FrameResult::Stopped};
  const bool strays = answers_ != sends_ + accounted_;
  if (inHand < frames_.size() && !strays) return {FrameResult::Refused, inHand};
  // A stray came: the refusal may be any open frame's. With nothing open the device answered
  // slower than its longest answer time: no frame can be named, so none can go out again.
  if (earliest >= frames_.size()) return {FrameResult::Unplaced};
  const size_t last = sentCount_ - 1;
  earliest = std::min(earliest, last);
  size_t from = earliest;
  const Sent& first = frames_[earliest];
  while (from > 0 && first.kind == FrameKind::Program &&
         frames_[from - 1].kind == FrameKind::Program &&
         frames_[from - 1].eraseUnit == first.eraseUnit) {
    --from;
  }
  // The device takes an EEPROM address below the one before as the next 256 bytes.
  const auto eeprom = [](const Sent& sent) { return sent.kind == FrameKind::Eeprom; };
  if (std::any_of(frames_.begin() + static_cast<std::ptrdiff_t>(from),
                  frames_.begin() + static_cast<std::ptrdiff_t>(last), eeprom)) {
    return {FrameResult::Unordered};
  }
  accounted_ = answers_ - sends_;
  return {FrameResult::Refused, from};
}

FrameSender::Heard FrameSender::Listen(Clock::time_point until, Clock::time_point* refusedAt) {
  Link& link = *run_.link;
  bool refused = false;
  const auto onRead = [&](Clock::time_point since, int, int refusals) {
    if (refusals == 0 || refusedAt == nullptr) return false;
    *refusedAt = since;
    refused = true;
    return true;
  };
  while (link.Now() < until) {
    ListenSlice(std::min(link.Now() + Slice, until), onRead);
    if (refused) return Heard::Refusal;
    run_.events->ProcessMessages();
    if (run_.stopRequested) {
      run_.stopRequested = false;
      return Heard::Stopped;
    }
  }
  // The last read begins at `until` or later: every answer that can still come is in.
  Clock::time_point since;
  int acks = 0;
  int refusals = 0;
  while (ReadAnswers(since, acks, refusals) > 0) {
    if (onRead(since, acks, refusals)) return Heard::Refusal;
  }
  return Heard::Quiet;
}

template <typename OnRead>
void FrameSender::ListenSlice(Clock::time_point end, OnRead onRead) {
  Link& link = *run_.link;
  for (;;) {
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(end - link.Now()).count();
    if (remaining <= 0) return;
    Clock::time_point since;
    int acks = 0;
    int refusals = 0;
    // A closed, silent or lost port sleeps out the slice instead of spinning.
    if (!link.WaitInput(static_cast<int>(remaining)) || ReadAnswers(since, acks, refusals) == 0) {
      link.SleepUntil(end);
      return;
    }
    if (onRead(since, acks, refusals)) return;
  }
}

int32_t FrameSender::ReadAnswers(Clock::time_point& since, int& acks, int& refusals) {
  // What a read returns was not there when the read before began.
  since = lastReadAt_;
  lastReadAt_ = run_.link->Now();
  const int32_t count = run_.link->Read(run_.receiveBuffer, ReadLimit);
  acks =
      static_cast<int>(std::count(run_.receiveBuffer, run_.receiveBuffer + count, AcknowledgeByte));
  refusals =
      static_cast<int>(std::count(run_.receiveBuffer, run_.receiveBuffer + count, RefusalByte));
  answers_ += acks + refusals;
  return count;
}

FrameSender::Clock::duration FrameSender::WireTime(size_t bytes) const {
  const uint32_t baud = run_.link->BaudRate();
  if (baud == 0) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::nanoseconds(static_cast<int64_t>(bytes) * BitsPerByte * 1000000000LL / baud));
}

FrameSender::Clock::duration FrameSender::AnswerBound() const {
  return std::clamp<Clock::duration>(2 * longestAnswer_, answerFloor_, MaxAnswerBound);
}
