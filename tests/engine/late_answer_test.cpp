// Answers that come late, twice or early, at every kind of place in a write: a run that reports
// success has put every byte of the image into the device, whatever the timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/frame_sender.h"
#include "engine/run_events.h"
#include "engine/run_state.h"
#include "engine/update_session.h"
#include "fake_link.h"
#include "images/region_table.h"

namespace {

using namespace std::chrono_literals;

class Events : public RunEvents {
 public:
  std::vector<int> eepromWritten;
  std::vector<int> resends;
  std::function<void()> onPump;
  void ProcessMessages() override {
    if (onPump) onPump();
  }
  void Resend(int attempt) override { resends.push_back(attempt); }
  void EepromWritten(int32_t index) override { eepromWritten.push_back(index); }
};

// Chip 66 under bootloader version 5: 130 program bytes in frames at 0, 64 and 128, the fix block
// at 0x7E40 and three EEPROM bytes.
class LateAnswers : public ::testing::Test {
 protected:
  static constexpr int32_t ProgramEnd = 0x7E40;
  void SetUp() override {
    for (int i = 0; i < ProgramBytes; ++i) program[i] = static_cast<uint8_t>(i * 7 + 1);
    table.Fill(0, 0,
               RegionDescriptor{tail, 4, program, ProgramBytes, eeprom, EepromBytes, 1, 0, 0});
    link.identification = {0x56, 0x05, 66, 0x00, 0x00, 0x4B};
  }
  RunCode Update() {
    session.Update();
    return session.LastResult().code;
  }
  std::map<int32_t, uint8_t> ExpectedFlash() const {
    std::map<int32_t, uint8_t> flash;
    const uint8_t jump[] = {0x40, 0xEF, 0x3F, 0xF0};
    for (int32_t i = 0; i < ProgramBytes; ++i) flash[i] = i < 4 ? jump[i] : program[i];
    for (int32_t i = 0; i < 64; ++i) flash[ProgramEnd + i] = i < 60 ? 0xFF : tail[i - 60];
    return flash;
  }
  std::map<int32_t, uint8_t> ExpectedEeprom() const {
    std::map<int32_t, uint8_t> bytes;
    for (int32_t i = 0; i < EepromBytes; ++i) bytes[i] = eeprom[i];
    return bytes;
  }
  // Every frame the engine sent, by its first bytes: how often each went out.
  int SendsOf(const Bytes& frame) const {
    int count = 0;
    for (const Bytes& write : link.writes) count += write == frame;
    return count;
  }

  static constexpr int32_t ProgramBytes = 130;
  static constexpr int32_t EepromBytes = 3;
  FakeLink link;
  Events events;
  RegionTable table;
  UpdateSession session{link, events, table, {}};
  uint8_t program[ProgramBytes];
  uint8_t tail[4] = {0xA1, 0xA2, 0xA3, 0xA4};
  uint8_t eeprom[EepromBytes] = {0x11, 0x22, 0x33};
};

// The frames of the write: three program frames, the fix block, three EEPROM frames.
enum Place { FirstFrame, MidImage, LastLoopFrame, FixBlock, FirstEeprom, MidEeprom, LastEeprom };
const char* const PlaceNames[] = {"FirstFrame",  "MidImage",  "LastLoopFrame", "FixBlock",
                                  "FirstEeprom", "MidEeprom", "LastEeprom"};

using LateCase = std::tuple<Place, int, uint32_t>;  // place, refusal delay in us, baud

class LateRefusal : public LateAnswers, public ::testing::WithParamInterface<LateCase> {};

// The device answers the frame with a stray K at once and refuses it the given time later, within
// a PIC18's longest answer time of 30 ms: on a 115200 baud line a program frame is 6.6 ms long and
// an EEPROM frame 0.6 ms, so the refusal comes while the next frame is on the line, behind it, or
// after the last frame.
TEST_P(LateRefusal, NeverReportsSuccessOverMissingBytes) {
  const auto [place, delayUs, baud] = GetParam();
  link.baud = baud;
  link.faults = {{Fault::StrayKThenLateRefusal, place, 1, delayUs}};
  const RunCode outcome = Update();
  if (outcome == RunCode::Written) {
    EXPECT_EQ(link.flash, ExpectedFlash());
    EXPECT_EQ(link.eeprom, ExpectedEeprom());
  } else {
    // Only an EEPROM byte taken before a later one cannot go out again in order; the program
    // frames are settled before the first EEPROM byte goes out.
    EXPECT_GE(place, FirstEeprom);
    EXPECT_EQ(outcome, RunCode::RefusalOutOfOrder);
    EXPECT_EQ(session.LastResult().text, " CHK Error !! ");
  }
  EXPECT_LE(link.frames, 7) << "no frame the plan does not hold";
}

std::string LateCaseName(const ::testing::TestParamInfo<LateCase>& info) {
  const auto [place, delayUs, baud] = info.param;
  return std::string(PlaceNames[place]) + "After" + std::to_string(delayUs) + "us" +
         (baud == 0 ? "Unpaced" : "Paced");
}

INSTANTIATE_TEST_SUITE_P(
    EveryPlace, LateRefusal,
    ::testing::Combine(::testing::Values(FirstFrame, MidImage, LastLoopFrame, FixBlock, FirstEeprom,
                                         MidEeprom, LastEeprom),
                       ::testing::Values(100, 500, 1000, 3000, 6000, 7000, 13200, 25000),
                       ::testing::Values(115200u, 0u)),
    LateCaseName);

// A late refusal of a program frame sends it again with every frame after it; the run succeeds.
TEST_F(LateAnswers, LateRefusalOfAProgramFrameSendsItAndTheFramesAfterAgain) {
  link.baud = 115200;
  link.faults = {{Fault::StrayKThenLateRefusal, MidImage, 1, 3000}};
  EXPECT_EQ(Update(), RunCode::Written);
  EXPECT_EQ(link.flash, ExpectedFlash());
  ASSERT_GE(link.received.size(), 3u);
  EXPECT_EQ(SendsOf(link.received[MidImage]), 2);
  EXPECT_EQ(SendsOf(link.received[LastLoopFrame]), 2) << "in order: the next frame goes again";
  EXPECT_EQ(events.resends, std::vector<int>{0});
}

// The late refusal of an EEPROM byte that comes once the next byte's frame is out cannot be
// mended: sending the earlier byte again would move the device's EEPROM to the next 256 bytes.
TEST_F(LateAnswers, LateRefusalOfAnEepromByteBehindTheNextEndsTheRun) {
  link.baud = 115200;
  link.faults = {{Fault::StrayKThenLateRefusal, FirstEeprom, 1, 3000}};
  EXPECT_EQ(Update(), RunCode::RefusalOutOfOrder);
  EXPECT_EQ(link.eeprom.count(256), 0u) << "no EEPROM byte went to the next page";
  int eepromFramesAfterTheRefusal = 0;
  for (const Bytes& write : link.writes) eepromFramesAfterTheRefusal += write == link.received[4];
  EXPECT_EQ(eepromFramesAfterTheRefusal, 1) << "the refused byte does not go out after a later one";
}

// A doubled K leaves one answer too many: the refusal of a later frame may be any open frame's,
// and every frame it may be goes out again.
TEST_F(LateAnswers, RefusalAfterADoubledKSendsEveryOpenFrameAgain) {
  link.faults = {{Fault::DoubledAck, FirstFrame}, {Fault::Refuse, LastLoopFrame}};
  EXPECT_EQ(Update(), RunCode::Written);
  EXPECT_EQ(link.flash, ExpectedFlash());
  EXPECT_EQ(SendsOf(link.received[FirstFrame]), 2);
  EXPECT_EQ(SendsOf(link.received[LastLoopFrame]), 2);
}

// Without strays a refusal is the frame in hand's own: it alone goes out again, also the
// first EEPROM byte right behind the fix block.
TEST_F(LateAnswers, PlainRefusalSendsOnlyTheRefusedFrameAgain) {
  link.baud = 115200;
  link.faults = {{Fault::Refuse, FirstEeprom}};
  EXPECT_EQ(Update(), RunCode::Written);
  EXPECT_EQ(link.eeprom, ExpectedEeprom());
  EXPECT_EQ(link.writes.size(), 2u + 7u + 1u) << "wake-up, programming mode, 7 frames, 1 resend";
}

// An EEPROM byte is reported written once the device's K for it came, never before.
TEST_F(LateAnswers, EepromByteIsReportedOnlyAfterItsK) {
  link.faults = {{Fault::Silent, MidEeprom}};
  EXPECT_EQ(Update(), RunCode::NoResponse);
  EXPECT_EQ(events.eepromWritten, std::vector<int>{0});
}

// A session run twice starts its second run afresh: no outcome, release text or answer timing of
// the first (a device with a release record on a line without wire time) is kept.
TEST_F(LateAnswers, SecondRunOfASessionKeepsNothingOfTheFirst) {
  Bytes record{0x52, 0x1C, 0x00};
  record.resize(3 + 24, 'A');
  record.insert(record.end(), {0, 0, 0, 0, 0x4B});
  link.identification = {0x56, 0x09, 66, 0x00, 0x00, 0x4B};
  link.identification.insert(link.identification.end(), record.begin(), record.end());
  link.faults = {{Fault::Silent, EepromBytes + 3}};
  EXPECT_EQ(Update(), RunCode::NoResponse);
  EXPECT_EQ(session.CurrentIdentification().releaseText.substr(0, 3), "AAA");

  link.identification = {0x56, 0x05, 66, 0x00, 0x00, 0x4B};
  link.faults = {{Fault::StrayKThenLateRefusal, MidImage, 1, 3000}};
  link.baud = 115200;
  link.flash.clear();
  link.eeprom.clear();
  bool outcomeKept = false;
  events.onPump = [&] { outcomeKept |= session.LastResult().code != RunCode::Running; };
  EXPECT_EQ(Update(), RunCode::Written);
  EXPECT_FALSE(outcomeKept) << "the first run's outcome stood while the second ran";
  EXPECT_EQ(session.CurrentIdentification().releaseText, "");
  EXPECT_EQ(session.LastResult().text, " Program Ok ");
  EXPECT_EQ(link.flash, ExpectedFlash());
}

// Sending straight into a FrameSender: frames of an erase unit of three frames each.
class UnitResend : public ::testing::Test {
 protected:
  FakeLink link;
  Events events;
  RegionTable table;
  RunState run{link, events, table, {}, nullptr};
  std::vector<Bytes> Frames(int count) {
    std::vector<Bytes> frames;
    for (int i = 0; i < count; ++i) {
      frames.push_back({0x00, static_cast<uint8_t>(i), 0x00, 0x02, static_cast<uint8_t>(i), 0x5A});
    }
    return frames;
  }
  // The index of every frame sent, in the order sent.
  std::vector<int> Order() const {
    std::vector<int> order;
    for (const Bytes& write : link.writes) {
      order.push_back(static_cast<int>(
          std::find(link.received.begin(), link.received.end(), write) - link.received.begin()));
    }
    return order;
  }
};

// A late refusal of a frame in the middle of an erase unit sends the unit again from its first
// frame, where a bootloader erases it, up to the frame in hand; frames whose answer time has
// passed (here: a pause of 100 ms after frame 3) are not among those it may be.
TEST_F(UnitResend, LateRefusalGoesBackToTheStartOfItsEraseUnit) {
  link.baud = 115200;
  link.faults = {{Fault::StrayKThenLateRefusal, 4, 1, 1000}};
  FrameSender sender(run);
  const std::vector<Bytes> frames = Frames(6);
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(sender.Send({frames[i], FrameKind::Program, i / 3}), FrameResult::Taken) << i;
    if (i == 3) link.SleepUntil(link.Now() + 100ms);
  }
  ASSERT_EQ(sender.Settle(), FrameResult::Taken);
  EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4, 5, 3, 4, 5}));
}

// Nothing comes after the last frame's stray K but its refusal, 40 ms later (within the default
// answer time of 60 ms): the write waits for it and sends the frame again before it reports.
TEST_F(UnitResend, RefusalAfterTheLastFrameIsWaitedFor) {
  link.baud = 115200;
  link.faults = {{Fault::StrayKThenLateRefusal, 2, 1, 40000}};
  FrameSender sender(run);
  const std::vector<Bytes> frames = Frames(3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(sender.Send({frames[i], FrameKind::Program, i}), FrameResult::Taken);
  }
  EXPECT_EQ(sender.Settle(), FrameResult::Taken);
  EXPECT_EQ(Order().back(), 2);
  EXPECT_EQ(link.flash.count(2 << 8), 1u);
}

// A refusal later than the device's longest answer time names no frame: the write ends refused
// rather than guess which frame to send again.
TEST_F(UnitResend, RefusalLaterThanTheAnswerTimeEndsTheWrite) {
  link.baud = 115200;
  link.faults = {{Fault::StrayKThenLateRefusal, 2, 1, 90000}};
  FrameSender sender(run, 30ms);
  const std::vector<Bytes> frames = Frames(3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(sender.Send({frames[i], FrameKind::Program, i}), FrameResult::Taken);
  }
  ASSERT_EQ(sender.Settle(), FrameResult::Taken) << "quiet 30 ms after the last frame";
  link.SleepUntil(link.Now() + 100ms);
  EXPECT_EQ(sender.Settle(), FrameResult::Unplaced);
}

// A link that reports a baud rate but answers sooner than its wire time (a pseudo-terminal, a
// device on its own USB port): after a few early answers nothing contradicted, answers are taken
// at once instead of after a hold each.
TEST_F(UnitResend, EarlyAnswersAreTakenAtOnceAfterAFew) {
  link.baud = 4800;  // a 7-byte frame takes 16 ms on the line; the device answers in 1 ms
  FrameSender sender(run);
  const std::vector<Bytes> frames = Frames(20);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(sender.Send({frames[i], FrameKind::Program, i}), FrameResult::Taken);
  }
  // Three holds of the answer time (the frame, its answer's byte and 60 ms), then 1 ms a frame;
  // holding every answer would take 80 ms a frame.
  EXPECT_LT(link.Elapsed(), 3 * 80ms + 17 * 5ms);
}

// A device with its own USB port that erases a page now and then answers that frame after its
// wire time: one slow answer does not make the link paced again, and the frames after it are not
// held.
TEST_F(UnitResend, OneSlowAnswerKeepsAnswersTakenAtOnce) {
  link.baud = 4800;
  for (int page = 8; page < 40; page += 8) link.faults.push_back({Fault::SlowAck, page, 1, 40000});
  FrameSender sender(run);
  const std::vector<Bytes> frames = Frames(40);
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(sender.Send({frames[i], FrameKind::Program, i / 8}), FrameResult::Taken);
  }
  // Three holds, four slow answers of 40 ms, 1 ms for every other frame.
  EXPECT_LT(link.Elapsed(), 3 * 80ms + 4 * 45ms + 33 * 5ms);
}

// One early K that nothing contradicted is no proof that the line has no wire time: a frame
// later, the device's late refusal is still sent again in order.
TEST_F(UnitResend, OneUncontradictedEarlyAnswerDecidesNothing) {
  link.baud = 4800;
  link.faults = {{Fault::StrayKThenRefuse, 0}, {Fault::StrayKThenLateRefusal, 2, 1, 2000}};
  FrameSender sender(run);
  const std::vector<Bytes> frames = Frames(5);
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(sender.Send({frames[i], FrameKind::Program, i}), FrameResult::Taken);
  }
  ASSERT_EQ(sender.Settle(), FrameResult::Taken);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(link.flash.count(i << 8), 1u) << "frame " << i;
}

}  // namespace
