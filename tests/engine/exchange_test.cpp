// Waits, checked frames and the frame writer against a scripted bootloader on a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/checked_frame.h"
#include "engine/frame_plan.h"
#include "engine/frame_sender.h"
#include "engine/frame_writer.h"
#include "engine/reply.h"
#include "engine/run_state.h"
#include "forms/application.h"
#include "images/chip_layout.h"
#include "images/region_table.h"
#include "pty_peer.h"
#include "recording_backend.h"
#include "ui/program_engine.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/window_instances.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
const Bytes Ack{0x4B};
const Bytes Refuse{0x4E};
const Bytes Stray = Ack;

Bytes WithChecksum(Bytes frame) {
  frame.push_back(FrameChecksum(frame.data(), static_cast<int>(frame.size())));
  return frame;
}

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStatusState();
    SetFormsBackend(&backend);
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    run.events = &form->runEvents;
    run.link = &peer.link();
    backend.onStop = [this] { run.stopRequested = true; };
  }
  void TearDown() override {
    Form1 = nullptr;
    form.reset();
    SetFormsBackend(nullptr);
  }
  // A frame of its own erase unit through a sender of its own, answer time waited out.
  FrameResult Send(Bytes frame) {
    FrameSender sender(run);
    const FrameResult result = sender.Send(Program(std::move(frame)));
    return result == FrameResult::Taken ? sender.Settle() : result;
  }
  OutgoingFrame Program(Bytes frame) { return {std::move(frame), FrameKind::Program, unit++}; }
  ReplyEvent WaitReply(int milliseconds) { return ::WaitReply(run, milliseconds); }
  std::vector<std::string> Resends() {
    std::vector<std::string> resends;
    for (const std::string& text : backend.messages) {
      if (text.rfind("Resend", 0) == 0) resends.push_back(text);
    }
    return resends;
  }

  // Bytes that are waiting on the port before the next frame goes out.
  void Arrive(const Bytes& bytes) {
    peer.Send(bytes);
    ASSERT_TRUE(peer.Port().Ports().WaitPortInput(0, 1000));
  }

  RecordingBackend backend;
  std::unique_ptr<TForm1> form;
  PtyPeer peer;
  RunEvents silent;
  RegionTable images;
  RunState run{ProgramLink(), silent, images, {.accessString = "TST7ACCESS00001"}, nullptr};
  int32_t unit = 0;
};

TEST_F(ExchangeTest, AcknowledgedFrameGoesOutOnceWithItsChecksum) {
  peer.Run({{6, Ack}});
  EXPECT_EQ(Send({0x40, 0x00, 0x12, 0x01, 0x00}), FrameResult::Taken);
  EXPECT_EQ(peer.Frames(), (std::vector<Bytes>{{0x40, 0x00, 0x12, 0x01, 0x00, 0xAD}}));
  EXPECT_TRUE(Resends().empty());
}

// An N waiting on the port when the next frame goes out is the refusal of the frame taken last:
// that frame goes out again first.
TEST_F(ExchangeTest, RefusalBeforeTheNextFrameSendsTheLastFrameAgain) {
  peer.Run({{3, Ack}, {3, Ack}, {3, Ack}});
  FrameSender sender(run);
  ASSERT_EQ(sender.Send(Program({0x01, 0x02})), FrameResult::Taken);
  Arrive(Refuse);
  ASSERT_EQ(sender.Send(Program({0x03, 0x04})), FrameResult::Taken);
  EXPECT_EQ(peer.Frames(),
            (std::vector<Bytes>{WithChecksum({0x01, 0x02}), WithChecksum({0x01, 0x02}),
                                WithChecksum({0x03, 0x04})}));
}

TEST_F(ExchangeTest, RefusalThenSilenceIsNoResponse) {
  peer.Run({{3, Refuse}, {3, {}}});
  EXPECT_EQ(Send({0x01, 0x02}), FrameResult::NoReply);
  std::vector<Bytes> frames = peer.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], frames[1]);
  EXPECT_EQ(Resends(), (std::vector<std::string>{"Resend 0"}));
}

TEST_F(ExchangeTest, FiveRefusalsAreAChecksumError) {
  peer.Run({{3, Refuse}, {3, Refuse}, {3, Refuse}, {3, Refuse}, {3, Refuse}});
  auto start = Clock::now();
  EXPECT_EQ(Send({0x01, 0x02}), FrameResult::Refused);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(25))
      << "each refusal waits out a slice";
  EXPECT_EQ(peer.Frames().size(), 5u);
  EXPECT_TRUE(peer.Quiet(50));
  EXPECT_EQ(Resends(),
            (std::vector<std::string>{"Resend 0", "Resend 1", "Resend 2", "Resend 3", "Resend 4"}));
  EXPECT_EQ(Form1->StatusBar1.PanelText(1), "Resend 4");
}

TEST_F(ExchangeTest, StopDuringTheWaitEndsWithoutAnotherSend) {
  backend.stopAt = 3;
  peer.Run({{3, {}}});
  auto start = Clock::now();
  EXPECT_EQ(Send({0x01, 0x02}), FrameResult::Stopped);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(backend.pumps, 3);
  EXPECT_EQ(peer.Frames().size(), 1u);
  EXPECT_TRUE(peer.Quiet(50));
}

TEST_F(ExchangeTest, WaitWakesAsSoonAsTheAnswerArrives) {
  peer.Send(Ack);
  auto start = Clock::now();
  EXPECT_EQ(WaitReply(2000), ReplyEvent::Acknowledged);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_GE(backend.pumps, 1);
}

// A busy bootloader answers N at once; the try still lasts its whole slice, so that 100 tries
// give it at least half a second.
TEST_F(ExchangeTest, RefusedWaitLastsItsWholeSlice) {
  peer.Send(Refuse);
  auto start = Clock::now();
  EXPECT_EQ(WaitReply(2000), ReplyEvent::Refused);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(5));
  EXPECT_EQ(backend.pumps, 1);
}

TEST_F(ExchangeTest, AcknowledgementWinsOverARefusalOfTheSameSlice) {
  peer.Send({0x4E, 0x4B});
  EXPECT_EQ(WaitReply(100), ReplyEvent::Acknowledged);
  EXPECT_EQ(run.parser.refusalReceived, 1) << "left for the next sender to clear";
}

TEST_F(ExchangeTest, WaitShorterThanOneSliceReadsNothing) {
  peer.Send(Ack);
  EXPECT_EQ(WaitReply(4), ReplyEvent::Nothing);
  EXPECT_EQ(run.parser.ackReceived, 0);
  EXPECT_EQ(WaitReply(100), ReplyEvent::Acknowledged);
}

TEST_F(ExchangeTest, PendingStopWinsOverAnAnswer) {
  run.stopRequested = true;
  peer.Send(Ack);
  EXPECT_EQ(WaitReply(100), ReplyEvent::Stopped);
  EXPECT_FALSE(run.stopRequested);
}

TEST_F(ExchangeTest, SilentWaitCountsItsSlicesAndProcessesMessagesInEach) {
  auto start = Clock::now();
  EXPECT_EQ(WaitReply(100), ReplyEvent::Nothing);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(backend.pumps, 20);
}

TEST_F(ExchangeTest, VanishedDeviceIsSilenceWithoutSpinning) {
  peer.Vanish();
  auto start = Clock::now();
  EXPECT_EQ(WaitReply(100), ReplyEvent::Nothing);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(backend.pumps, 20);
  EXPECT_EQ(Send({0x01}), FrameResult::NoReply);
}

// A frame the port cannot take gets no answer: the send fails as no response at once, without
// waiting out the 2000 ms of a reply.
TEST_F(ExchangeTest, AFrameThatCannotBeSentIsNoResponseWithoutAWait) {
  peer.Vanish();
  EXPECT_EQ(Send({0x01, 0x02}), FrameResult::NoReply);
  EXPECT_EQ(backend.pumps, 0);
  EXPECT_TRUE(Resends().empty());
}

TEST_F(ExchangeTest, SumFramesGoOutWithoutWaiting) {
  SendFollowUpFrame(run);
  SendAccessFrame(run);
  std::vector<Bytes> expected{{0x04, 0x00, 0x00, 0x04}};
  peer.Run({{4, {}}, {19, {}}});
  std::vector<Bytes> frames = peer.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], expected[0]);
  EXPECT_EQ(frames[1][0], 0x00);
  EXPECT_EQ(frames[1][1], 15);
  uint16_t sum = 0;
  for (int i = 0; i < 17; ++i) sum += frames[1][i];
  EXPECT_EQ(frames[1][17] << 8 | frames[1][18], sum);
}

// What waits on the port when a frame goes out came before it: a late duplicate K does not
// acknowledge the next frame, and a stray N does not make it go out twice.
TEST_F(ExchangeTest, RepliesWaitingBeforeASendAnswerNothing) {
  const Bytes a{0x01, 0x02}, b{0x03, 0x04}, c{0x05, 0x06};
  peer.Run({{3, Ack}, {3, Refuse}, {3, Ack}, {3, Ack}});
  EXPECT_EQ(Send(a), FrameResult::Taken);
  Arrive(Ack);
  EXPECT_EQ(Send(b), FrameResult::Taken);
  Arrive(Refuse);
  EXPECT_EQ(Send(c), FrameResult::Taken);
  EXPECT_EQ(peer.Frames(), (std::vector<Bytes>{WithChecksum(a), WithChecksum(b), WithChecksum(b),
                                               WithChecksum(c)}));
  EXPECT_EQ(Resends(), (std::vector<std::string>{"Resend 0"}));
}

// A release record cut off on the line leaves the parser inside it, where the frame's K would be
// taken for the record's length, data or end.
TEST_F(ExchangeTest, ReleaseRecordCutOffBeforeAFrameIsForgotten) {
  const Bytes identification{0x56, 0x09, 0xFE, 0x10, 0x11, 0x4B};
  Bytes whole{0x52, 0x1C, 0x00};
  whole.resize(3 + 28, 'r');
  const Bytes cuts[] = {{0x52}, {0x52, 0x1C}, {0x52, 0x1C, 0x00, 'r', 'r'}, whole};
  peer.Run({{3, Ack}, {3, Ack}, {3, Ack}, {3, Ack}});
  for (const Bytes& cut : cuts) {
    for (uint8_t b : identification) ParseReplyByte(run.device, run.parser, b);
    for (uint8_t b : cut) ParseReplyByte(run.device, run.parser, b);
    EXPECT_EQ(Send({0x01, 0x02}), FrameResult::Taken) << cut.size() << " record bytes";
  }
  EXPECT_EQ(peer.Frames().size(), 4u);
}

// On a 4800 baud line a 69-byte frame needs 158 ms to reach the device, so a K that comes sooner
// may be a stray crossing the frame; over a line without wire time it is the answer.
constexpr uint32_t SlowBaud = 4800;
constexpr int AfterWireMs = 160;
const Bytes SlowFrame(68, 0x11);

struct AnswerCase {
  const char* name;
  std::vector<PeerStep> device;
  size_t sends;
  std::vector<std::string> resends;
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& c) {
  return out << c.name;
}

// clang-format off
const AnswerCase AnswerCases[] = {
  {"PromptKOverALineWithoutWireTime", {{69, Ack}},                                    1, {}},
  {"KOnceTheFrameHasCrossedTheLine",  {{69, Ack, AfterWireMs}},                       1, {}},
  {"StrayKThenTheAnswer",             {{69, Ack, 0, Stray}},                          1, {}},
  {"StrayKThenTheAnswerInItsTime",    {{69, Ack, AfterWireMs, Stray}},                1, {}},
  {"StrayKThenARefusal",              {{69, Refuse, 0, Stray}, {69, Ack, AfterWireMs}}, 2, {"Resend 0"}},
};
// clang-format on

class ExchangeOverASlowLine : public ExchangeTest,
                              public ::testing::WithParamInterface<AnswerCase> {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    peer.Port().baudRate = SlowBaud;
  }
};

TEST_P(ExchangeOverASlowLine, EveryAnswerIsTakenButAStrayKLosesToARefusal) {
  const AnswerCase& c = GetParam();
  peer.Run(c.device);
  EXPECT_EQ(Send(SlowFrame), FrameResult::Taken);
  EXPECT_EQ(peer.Frames().size(), c.sends);
  EXPECT_TRUE(peer.Quiet(50));
  EXPECT_EQ(Resends(), c.resends);
}

INSTANTIATE_TEST_SUITE_P(Answers, ExchangeOverASlowLine, ::testing::ValuesIn(AnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain image of 130 bytes, 4 tail bytes and 2 EEPROM bytes written into chip 66, version 5.
class WriteImageTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    for (int i = 0; i < 130; ++i) program[i] = static_cast<uint8_t>(i);
  }
  FrameResult Write() {
    const ChipLayoutRecord layout = LayoutOf(*FindChip(66), 5);
    ImageWrite write;
    write.program = program;
    write.byteCount = 130;
    write.eeprom = eeprom;
    write.eepromCount = 2;
    write.tail.assign(tail, tail + 4);
    write.jump.assign(layout.jumpBytes, layout.jumpBytes + layout.jumpLength);
    write.plain = true;
    write.geometry = {64, layout.addressUnit, false};
    write.programEnd = 0x7E40;
    return WriteImage(run, write);
  }

  uint8_t program[130];
  uint8_t eeprom[2] = {0x12, 0x34};
  uint8_t tail[4] = {0xA1, 0xA2, 0xA3, 0xA4};
};

TEST_F(WriteImageTest, WorkedExchangeByteForByte) {
  peer.Run({{69, Ack}, {69, Ack}, {7, Ack}, {69, Ack}, {6, Ack}, {6, Ack}});
  EXPECT_EQ(Write(), FrameResult::Taken);
  Bytes first{0x00, 0x00, 0x00, 0x40, 0x40, 0xEF, 0x3F, 0xF0};
  for (int i = 4; i < 64; ++i) first.push_back(static_cast<uint8_t>(i));
  Bytes second{0x00, 0x00, 0x40, 0x40};
  for (int i = 64; i < 128; ++i) second.push_back(static_cast<uint8_t>(i));
  Bytes fix{0x00, 0x7E, 0x40, 0x40};
  fix.resize(4 + 60, 0xFF);
  fix.insert(fix.end(), {0xA1, 0xA2, 0xA3, 0xA4});
  std::vector<Bytes> expected{WithChecksum(first),
                              WithChecksum(second),
                              WithChecksum({0x00, 0x00, 0x80, 0x02, 128, 129}),
                              WithChecksum(fix),
                              {0x40, 0x00, 0x12, 0x01, 0x00, 0xAD},
                              WithChecksum({0x40, 0x01, 0x34, 0x01, 0x00})};
  EXPECT_EQ(peer.Frames(), expected);
  EXPECT_EQ(program[0], 0x00) << "the jump goes into the frame, not into the image";
}

TEST_F(WriteImageTest, SilentProgramFrameEndsTheWriteWithNotResponse) {
  peer.Run({{69, Ack}, {69, {}}});
  EXPECT_EQ(Write(), FrameResult::NoReply);
  EXPECT_EQ(peer.Frames().size(), 2u);
  EXPECT_TRUE(peer.Quiet(100));
  EXPECT_EQ(Form1->Label2.caption, " not Response ");
}

TEST_F(WriteImageTest, RefusedEepromFrameIsResentUntilAcknowledged) {
  peer.Run({{69, Ack}, {69, Ack}, {7, Ack}, {69, Ack}, {6, Refuse}, {6, Ack}, {6, Ack}});
  EXPECT_EQ(Write(), FrameResult::Taken);
  std::vector<Bytes> frames = peer.Frames();
  ASSERT_EQ(frames.size(), 7u);
  EXPECT_EQ(frames[4], frames[5]);
  EXPECT_EQ(Resends(), (std::vector<std::string>{"Resend 0"}));
}

}  // namespace
