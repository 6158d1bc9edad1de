// The simulated chips' flash: erase units by the bootloader's rule, bytes that read 0xFF once
// erased, programming that only clears bits, the rows programmed twice without an erase, the time
// each erase and write holds the answer back, and the faults that split an answer in time.
#include <gtest/gtest.h>

#include <algorithm>

#include "bootloader_feed.h"
#include "device/line_faults.h"
#include "device/run_output.h"
#include "images/scramble_key.h"

namespace {

using std::chrono::microseconds;

class FlashModelTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetBootloader(); }
};

bool SixteenBit(int chip) {
  return chip >= 252;
}

// A full frame of the chip's family filled with one value.
Bytes FullFrame(int chip, uint32_t address, uint8_t value) {
  return ProgramFrame(address, Filled(SixteenBit(chip) ? 256 : 64, value), SixteenBit(chip));
}

// The first byte of the row at a device address, as programmed; -1 where it reads erased.
int16_t RowByte(uint32_t address) {
  const DeviceRecord& device = SimulatedDevices()[0];
  return device.flash[address * static_cast<uint32_t>(device.layout.addressUnit)];
}

void StartInProgrammingMode(int chip, EraseRule rule, DeviceOptions options = {}) {
  options.devices = {Device(chip, 9)};
  options.eraseRule = rule;
  StartBootloader(options);
  Feed({Wake, EnterProgramMode});
}

TEST_F(FlashModelTest, ErasesAndProgramsAsTheBootloadersRuleSays) {
  struct Step {
    uint32_t address;
    uint8_t value;
    bool checksumGood = true;
  };
  struct Read {
    uint32_t address;
    int16_t value;  // -1: reads erased
  };
  struct Case {
    const char* name;
    int chip;
    EraseRule rule;
    std::vector<Step> steps;
    std::vector<Read> reads;
    int erased;
    int reprogrammed;
    int changed;
  };
  using enum EraseRule;
  const Case cases[] = {
      {"PIC24, start: a frame sent again at a page start erases the rows after it",
       254,
       AtUnitStart,
       {{0x0000, 0x11}, {0x0080, 0x22}, {0x0000, 0x11}},
       {{0x0000, 0x11}, {0x0080, -1}},
       2,
       0,
       0},
      {"PIC24, start: a frame inside a page programs without an erase",
       254,
       AtUnitStart,
       {{0x0080, 0x22}, {0x0080, 0x22}},
       {{0x0080, 0x22}},
       0,
       1,
       0},
      {"PIC24, touch: the first frame into a page erases it, later ones do not",
       254,
       OnFirstTouch,
       {{0x0080, 0x22}, {0x0000, 0x11}, {0x0080, 0x22}},
       {{0x0000, 0x11}, {0x0080, 0x22}},
       1,
       1,
       0},
      {"PIC24, touch: different data programmed twice leaves their AND",
       254,
       OnFirstTouch,
       {{0x0080, 0xF0}, {0x0080, 0x3C}},
       {{0x0080, 0x30}},
       1,
       1,
       1},
      {"PIC24, start: a refused frame at a page start erases nothing",
       254,
       AtUnitStart,
       {{0x0000, 0x11}, {0x0080, 0x22}, {0x0000, 0x11, false}},
       {{0x0000, 0x11}, {0x0080, 0x22}},
       1,
       0,
       0},
      {"PIC24, start: a frame into the bootloader erases nothing",
       254,
       AtUnitStart,
       {{0xA800, 0x11}},
       {{0xA800, -1}},
       0,
       0,
       0},
      {"PIC24, touch: the next page is erased when a frame first reaches it",
       254,
       OnFirstTouch,
       {{0x0380, 0x11}, {0x0400, 0x22}},
       {{0x0380, 0x11}, {0x0400, 0x22}},
       2,
       0,
       0},
      {"PIC18, start: every 64-byte row is an erase unit",
       72,
       AtUnitStart,
       {{0x40, 0xF0}, {0x40, 0x0F}},
       {{0x40, 0x0F}},
       2,
       0,
       0},
      {"PIC18, touch: a row is erased once in programming mode",
       72,
       OnFirstTouch,
       {{0x40, 0xF0}, {0x40, 0x0F}},
       {{0x40, 0x00}},
       1,
       1,
       1},
      {"PIC18 J, start: a block of 1024 bytes is erased at its start",
       199,
       AtUnitStart,
       {{0x400, 0x11}, {0x440, 0x22}, {0x400, 0x11}},
       {{0x400, 0x11}, {0x440, -1}},
       2,
       0,
       0},
      {"PIC18 J, start: rows inside a block program without an erase",
       199,
       AtUnitStart,
       {{0x440, 0xF0}, {0x440, 0x0F}},
       {{0x440, 0x00}},
       0,
       1,
       1},
  };
  for (const Case& c : cases) {
    StartInProgrammingMode(c.chip, c.rule);
    for (const Step& step : c.steps) {
      Bytes frame = FullFrame(c.chip, step.address, step.value);
      if (!step.checksumGood) frame.back() ^= 1;
      Feed(frame);
    }
    for (const Read& read : c.reads) {
      EXPECT_EQ(RowByte(read.address), read.value) << c.name << ", at " << read.address;
    }
    const DeviceCounts& counts = SimulatedDevices()[0].counts;
    EXPECT_EQ(counts.erasedUnits, c.erased) << c.name;
    EXPECT_EQ(counts.reprogrammedRows, c.reprogrammed) << c.name;
    EXPECT_EQ(counts.reprogrammedRowsChanged, c.changed) << c.name;
  }
}

TEST_F(FlashModelTest, UnderTheFirstTouchRuleANewProgrammingModeErasesAgain) {
  StartInProgrammingMode(254, EraseRule::OnFirstTouch);
  Feed(FullFrame(254, 0x0080, 0xF0));
  Feed({Wake, EnterProgramMode});
  Feed(FullFrame(254, 0x0080, 0x0F));
  EXPECT_EQ(RowByte(0x0080), 0x0F);
  EXPECT_EQ(SimulatedDevices()[0].counts.erasedUnits, 2);
  EXPECT_EQ(SimulatedDevices()[0].counts.reprogrammedRows, 0);
}

// The chip holds plain bytes: two scrambled programmings leave the AND of what they unscramble to.
TEST_F(FlashModelTest, ScrambledBytesAreAndedAsTheChipHoldsThemPlain) {
  constexpr uint8_t K = 0x5A;
  DeviceOptions options;
  options.scrambleConstant = K;
  StartInProgrammingMode(72, EraseRule::OnFirstTouch, options);
  const uint8_t key = ScrambleKeyWith(K, 0x40);
  Feed(FullFrame(72, 0x40, 0xF0 ^ key));
  Feed(FullFrame(72, 0x40, 0x3C ^ key));
  EXPECT_EQ(PlainFlash(SimulatedDevices()[0], K)[0x40], 0x30);
}

// The answer goes out once the erase and the writes are done: typical times from the datasheets
// (PIC24H: page erase 22.9 ms, row write 1.5 ms; PIC18: erase and write 2 ms each, a K80 writing
// 64 bytes at a time and older parts 8; a data EEPROM byte 4 ms), or chosen ones.
TEST_F(FlashModelTest, AnswersComeOnceTheEraseAndWritesAreDone) {
  struct Case {
    const char* name;
    int chip;
    EraseRule rule;
    FlashTimeChoice times;
    Bytes frame;
    microseconds after;
  };
  using enum EraseRule;
  const Case cases[] = {
      {"PIC24 page start", 254, AtUnitStart, {}, FullFrame(254, 0x0400, 1), microseconds(24367)},
      {"PIC24 inside a page", 254, AtUnitStart, {}, FullFrame(254, 0x0480, 1), microseconds(1501)},
      {"PIC24 first touch", 254, OnFirstTouch, {}, FullFrame(254, 0x0480, 1), microseconds(24367)},
      {"PIC24 chosen erase time",
       254,
       AtUnitStart,
       {microseconds(30000), {}, {}},
       FullFrame(254, 0x0400, 1),
       microseconds(31501)},
      {"PIC18 K80 row", 72, AtUnitStart, {}, FullFrame(72, 0x40, 1), microseconds(4000)},
      {"PIC18 row in 8-byte writes",
       66,
       AtUnitStart,
       {},
       FullFrame(66, 0x40, 1),
       microseconds(18000)},
      {"PIC18 short last frame",
       66,
       AtUnitStart,
       {},
       ProgramFrame(0x80, {1, 2}, false),
       microseconds(4000)},
      {"PIC18 chosen write time",
       66,
       AtUnitStart,
       {{}, microseconds(100), {}},
       FullFrame(66, 0x40, 1),
       microseconds(2800)},
      {"data EEPROM byte",
       72,
       AtUnitStart,
       {},
       WithChecksum({0x40, 0x00, 0x12, 0x01, 0x00}),
       microseconds(4000)},
      {"data EEPROM byte, chosen time",
       72,
       AtUnitStart,
       {{}, {}, microseconds(0)},
       WithChecksum({0x40, 0x00, 0x12, 0x01, 0x00}),
       microseconds(0)},
  };
  for (const Case& c : cases) {
    DeviceOptions options;
    options.flashTimes = c.times;
    StartInProgrammingMode(c.chip, c.rule, options);
    const std::vector<TimedAnswer> answers = FeedTimed(c.frame);
    ASSERT_EQ(answers.size(), 1u) << c.name;
    EXPECT_EQ(answers[0].bytes, Ack) << c.name;
    EXPECT_EQ(answers[0].after, c.after) << c.name;

    Bytes refused = c.frame;
    refused.back() ^= 1;
    const std::vector<TimedAnswer> refusal = FeedTimed(refused);
    ASSERT_EQ(refusal.size(), 1u) << c.name;
    EXPECT_EQ(refusal[0].after, microseconds(0)) << c.name << ": a refusal costs no work";
  }
}

// Frame 2's real answer is N, but a K goes out at once and the N comes 3 ms later: the frame is
// not written. Its resend is judged as usual.
TEST_F(FlashModelTest, ALateRefusalFollowsAStrayKAndTheFrameIsNotWritten) {
  DeviceOptions options;
  options.faults.lateRefusals = {{2, microseconds(3000)}};
  StartInProgrammingMode(72, EraseRule::AtUnitStart, options);
  Feed(FullFrame(72, 0x40, 0x11));
  const std::vector<TimedAnswer> answers = FeedTimed(FullFrame(72, 0x80, 0x22));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].bytes, Ack);
  EXPECT_EQ(answers[0].after, microseconds(0));
  EXPECT_EQ(answers[1].bytes, Refusal);
  EXPECT_EQ(answers[1].after, microseconds(3000));
  EXPECT_EQ(RowByte(0x80), -1) << "a refused frame writes nothing";
  EXPECT_EQ(RowByte(0x40), 0x11);
  EXPECT_EQ(SimulatedDevices()[0].counts.erasedUnits, 1) << "nor erases";

  EXPECT_EQ(Feed(FullFrame(72, 0x80, 0x22)), Ack) << "the resend";
  EXPECT_EQ(RowByte(0x80), 0x22);
  const std::string summary = SummaryJson("done");
  EXPECT_NE(summary.find("\"lateRefusals\":1,\"strayAcks\":1"), std::string::npos) << summary;
}

TEST_F(FlashModelTest, ATimedLateKFollowsTheAnswerAfterItsDelay) {
  DeviceOptions options;
  options.faults.lateAcks = {{1, 0, microseconds(18000)}};
  StartInProgrammingMode(254, EraseRule::AtUnitStart, options);
  const std::vector<TimedAnswer> answers = FeedTimed(FullFrame(254, 0x0000, 1));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].after, microseconds(24367));
  EXPECT_EQ(answers[1].bytes, Ack);
  EXPECT_EQ(answers[1].after, microseconds(24367 + 18000));
  EXPECT_EQ(LineFaultTotals().strayAcks, 1);
}

// A program frame sent again after later ones is the same frame: the faults aimed at the frames
// that follow still strike where they were aimed.
TEST_F(FlashModelTest, AProgramFrameSentAgainAfterLaterOnesKeepsItsNumber) {
  DeviceOptions options;
  options.faults.refusals = {{3, 1}};
  StartInProgrammingMode(72, EraseRule::AtUnitStart, options);
  EXPECT_EQ(Feed(FullFrame(72, 0x00, 1)), Ack);
  EXPECT_EQ(Feed(FullFrame(72, 0x40, 2)), Ack);
  EXPECT_EQ(Feed(FullFrame(72, 0x00, 1)), Ack) << "frame 1 again";
  EXPECT_EQ(Feed(FullFrame(72, 0x40, 2)), Ack) << "frame 2 again";
  EXPECT_EQ(Feed(FullFrame(72, 0x80, 3)), Refusal) << "frame 3";
  const DeviceCounts& counts = SimulatedDevices()[0].counts;
  EXPECT_EQ(counts.frames, 3);
  EXPECT_EQ(counts.resends, 2);
  EXPECT_EQ(counts.programFrames, 2) << "each counted once";
}

TEST_F(FlashModelTest, TheSummaryTellsTheRuleErasesAndRowsProgrammedTwice) {
  StartInProgrammingMode(254, EraseRule::OnFirstTouch);
  Feed(FullFrame(254, 0x0080, 0xF0));
  Feed(FullFrame(254, 0x0080, 0x3C));
  const std::string summary = SummaryJson("done");
  for (const char* field : {"\"eraseOn\":\"touch\",\"erasedUnits\":1,\"reprogrammedRows\":1,"
                            "\"reprogrammedRowsChanged\":1",
                            "\"programmedRows\":2", "\"reprogrammedAddresses\":[128]"}) {
    EXPECT_NE(summary.find(field), std::string::npos) << field << " in " << summary;
  }
}

}  // namespace
