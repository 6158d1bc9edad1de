// Sends the checked frames of one write and decides, for every refusal, which frames go out again.
// An answer names no frame, so a frame is taken for good only once its device can no longer refuse
// it.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/checked_frame.h"
#include "engine/link.h"

struct RunState;

enum class FrameKind : uint8_t { Program, Eeprom };

struct OutgoingFrame {
  std::vector<uint8_t> bytes;  // before the checksum
  FrameKind kind;
  int32_t eraseUnit;  // program frames: the flash erase unit they write into
};

// Every frame gets exactly one answer from its device, K or N, within the device's longest answer
// time; more K and N than frames sent are strays (a late duplicate, a doubled byte). A refusal is
// the frame in hand's own only when no stray came since the line was last quiet; otherwise it may
// belong to any frame still inside its answer time, and everything from the start of that frame's
// erase unit goes out again in order. EEPROM frames cannot go out again after a later one (the
// bootloader takes a lower address for the next 256 bytes): where that would be needed the write
// ends refused out of order.
class FrameSender {
 public:
  // longestAnswer: the most the device takes to answer once its frame has crossed the line, until
  // the run measures slower answers.
  explicit FrameSender(RunState& run,
                       std::chrono::milliseconds longestAnswer = std::chrono::milliseconds(60));
  // Sends the frame (and again what a refusal asks for) until the device takes it.
  FrameResult Send(OutgoingFrame frame);
  // After the last frame: waits until no frame sent can still be refused, sending again what a
  // late refusal asks for.
  FrameResult Settle();

 private:
  using Clock = LinkClock;
  struct Sent {
    std::vector<uint8_t> bytes;  // with the checksum
    FrameKind kind;
    int32_t eraseUnit;
    Clock::time_point settledAt;  // a read begun after this brings no answer of its last send
  };
  // What one step of the write came to; `from` is the frame to go on from after a refusal.
  struct Step {
    FrameResult result;
    size_t from = 0;
  };

  enum class Heard : uint8_t { Quiet, Refusal, Stopped };

  // Sends frames_[next..] in order; with settle, waits for quiet after the last and goes on.
  FrameResult SendFrom(size_t next, bool settle);
  Step Exchange(size_t index);
  // Reads what came while no frame was in hand: late answers of frames taken.
  Step Drain();
  Step WaitQuiet();
  // A refusal came after `since`, with `inHand` the frame awaiting its answer (frames_.size()
  // when none): the refused frame again, or every frame it may have been.
  Step Decide(size_t inHand, Clock::time_point since);
  // Counts answers until a read begun at or after `until` has returned. With refusedAt, the
  // first refusal ends it and says after when it came.
  Heard Listen(Clock::time_point until, Clock::time_point* refusedAt);
  // Sleeps on the link until `end`, reading answers the moment they arrive, until onRead(since,
  // K count, N count) says the slice is done.
  template <typename OnRead>
  void ListenSlice(Clock::time_point end, OnRead onRead);
  // One read; its K and N are counted as answers, and came after `since`. The bytes read.
  int32_t ReadAnswers(Clock::time_point& since, int& acks, int& refusals);
  Clock::duration WireTime(size_t bytes) const;
  Clock::duration AnswerBound() const;

  RunState& run_;
  std::vector<Sent> frames_;  // every frame of the write, in the order of their first send
  size_t sentCount_ = 0;      // frames_[0..sentCount_) went out at least once
  int64_t sends_ = 0;
  int64_t answers_ = 0;
  int64_t accounted_ = 0;  // answers beyond one per send, known when a refusal was last decided
  Clock::time_point quietAt_{};     // no frame sent can be answered after this
  Clock::time_point lastReadAt_{};  // when the last read began
  Clock::duration answerFloor_;
  Clock::duration longestAnswer_{};
  int attempt_ = 0;  // refusals of the frame in hand
  // Over a link without wire time every K comes sooner than the line could carry its frame; after
  // a few such answers that nothing contradicted they are taken at once, until a few come in time.
  int earlyStreak_ = 0;
  int timelyStreak_ = 0;
  bool answersEarly_ = false;
};
