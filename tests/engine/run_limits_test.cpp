// The limits a run keeps that nothing else in a run shows: the wake-up byte of each window and
// selector, the versions that send a release record, the 8-bit cut at the application end, the
// 16-bit size limit, the skip range that only the 16-bit family takes, and the filler of the last
// block of chips 71 and 72. Whole updates against the scripted device of the fake link.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/build_config.h"
#include "engine/run_events.h"
#include "engine/update_session.h"
#include "fake_link.h"
#include "images/region_table.h"
#include "images/scramble_key.h"
#include "tests/support/program_state.h"

namespace {

using namespace std::chrono_literals;

// A program or fix frame as it went out: its address, length field and data.
struct SentFrame {
  int32_t address;
  int32_t length;
  Bytes data{};
};

bool operator==(const SentFrame& a, const SentFrame& b) {
  return a.address == b.address && a.length == b.length;
}

std::ostream& operator<<(std::ostream& out, const SentFrame& frame) {
  return out << std::hex << "{0x" << frame.address << ", " << std::dec << frame.length << "}";
}

class IdentifiedEvents : public RunEvents {
 public:
  std::vector<Identification> identified;
  void Identified(const Identification& device) override { identified.push_back(device); }
};

// The release record of a version 8 to 31 bootloader: text, skip start and length, closing K.
Bytes ReleaseRecord(const std::string& text, uint16_t skipStart, uint16_t skipLength) {
  Bytes record{0x52, 28, 0x00};
  record.insert(record.end(), text.begin(), text.end());
  record.resize(3 + 24, 0x00);
  record.insert(record.end(),
                {static_cast<uint8_t>(skipStart), static_cast<uint8_t>(skipStart >> 8),
                 static_cast<uint8_t>(skipLength), static_cast<uint8_t>(skipLength >> 8), 0x4B});
  return record;
}

Bytes Identification(uint8_t chip, uint8_t version) {
  return {0x56, version, chip, 0x00, 0x00, 0x4B};
}

class RunLimits : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { ResetProgramState(); }

  // Start-of-program state and a new device on a new link.
  void Fresh() {
    ResetProgramState();
    session.reset();
    link = std::make_unique<FakeLink>();
    events = IdentifiedEvents{};
    table = RegionTable{};
    options = SessionOptions{};
  }
  // The session over this test's link, images and options, made at its first use.
  UpdateSession& Session() {
    if (!session) session = std::make_unique<UpdateSession>(*link, events, table, options);
    return *session;
  }
  SearchResult SearchDevice() { return Session().SearchDevice(); }
  const RunResult& LastRunResult() { return Session().LastResult(); }

  // An image of the given size in the chip's own column, for any board (print 0).
  void CarryImage(uint8_t chip, int32_t size, bool plain = true) {
    program.assign(static_cast<size_t>(size), 0);
    for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 7 + 3);
    // A scrambled image carries its board at byte 14: 0 once unscrambled.
    if (!plain && size > 15) program[14] = program[15] = ScrambleKey(0, ScramblingEnabled);
    table.Fill(0, ChipColumn(chip),
               RegionDescriptor{tail, 4, program.data(), size, nullptr, 0,
                                plain ? int8_t{1} : int8_t{0}, 0, 0});
  }

  RunCode Update() {
    Session().Update();
    return LastRunResult().code;
  }

  // The program and fix frames that went out, in order; the 16-bit family's length field takes
  // two bytes.
  std::vector<SentFrame> Frames(bool twoByteLength) const {
    const size_t header = twoByteLength ? 5 : 4;
    std::vector<SentFrame> frames;
    for (const Bytes& write : link->writes) {
      if (write.size() <= header) continue;
      const int32_t length = twoByteLength ? (write[3] << 8) | write[4] : write[3];
      frames.push_back({(write[0] << 16) | (write[1] << 8) | write[2], length,
                        Bytes(write.begin() + static_cast<long>(header), write.end() - 1)});
    }
    return frames;
  }

  std::unique_ptr<FakeLink> link;
  IdentifiedEvents events;
  RegionTable table;
  SessionOptions options;
  std::unique_ptr<UpdateSession> session;
  std::vector<uint8_t> program;
  uint8_t tail[4] = {0xA1, 0xA2, 0xA3, 0xA4};
};

// The bootloader learns from the wake-up byte which tool calls it.
TEST_F(RunLimits, EachWindowAndSelectorWakesWithItsOwnByte) {
  struct Case {
    uint8_t selector;
    uint8_t wake;
  };
  const Case cases[] = {{0, 0xC2}, {1, 0xC6}, {2, 0xC5}, {UpgradeWakeSelector, 0xC5}, {7, 0xC2}};
  for (const Case& c : cases) {
    Fresh();
    options.wakeSelector = c.selector;
    link->identification = Identification(66, 5);
    ASSERT_EQ(SearchDevice(), SearchResult::Found);
    EXPECT_EQ(link->writes.at(0), Bytes{c.wake}) << "selector " << int{c.selector};
  }
}

// Only versions 8 to 31 send a release record: the run waits for it (251 polls) and shows it.
TEST_F(RunLimits, OnlyVersions8To31AreWaitedForTheirReleaseRecord) {
  struct Case {
    uint8_t version;
    bool sendsRelease;
  };
  for (const Case& c : {Case{5, false}, Case{8, true}, Case{31, true}, Case{32, false}}) {
    Fresh();
    CarryImage(66, 130);
    link->identification = Identification(66, c.version);
    EXPECT_EQ(Update(), RunCode::Written) << int{c.version};
    ASSERT_EQ(events.identified.size(), 1u);
    EXPECT_EQ(events.identified[0].sendsRelease, c.sendsRelease) << int{c.version};
    EXPECT_EQ(link->Elapsed() >= 1255ms, c.sendsRelease)
        << int{c.version} << ": " << link->Elapsed().count() << " ms";
  }
}

// An 8-bit image longer than the application area is cut at its end: no program frame reaches
// the block that takes the tail, nor the bootloader above it.
TEST_F(RunLimits, AnEightBitImageIsCutAtTheApplicationEnd) {
  constexpr int32_t programEnd = 0x1E40;  // chip 70 from version 5 on; flash ends at 0x2000
  CarryImage(70, 0x1F00);
  link->identification = Identification(70, 5);
  EXPECT_EQ(Update(), RunCode::Written);
  std::vector<SentFrame> expected;
  for (int32_t address = 0; address < programEnd; address += 64) expected.push_back({address, 64});
  expected.push_back({programEnd, 64});
  EXPECT_EQ(Frames(false), expected);
}

// A 16-bit image may fill the application area (two image bytes per address) to its end at
// 0xA780 on chip 254, and not a byte more.
struct SizeCase {
  const char* name;
  int32_t programSize;
  RunCode outcome;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << c.name;
}

class SixteenBitSize : public RunLimits, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SixteenBitSize, IsRefusedOnlyBeyondTheApplicationArea) {
  const SizeCase& c = GetParam();
  CarryImage(254, c.programSize);
  link->identification = Identification(254, 5);
  EXPECT_EQ(Update(), c.outcome);
  if (c.outcome == RunCode::ImageTooBig) {
    EXPECT_EQ(LastRunResult().text, " Hex too Big !! ");
    EXPECT_EQ(link->writes, std::vector<Bytes>{Bytes{0xC2}}) << "nothing but the wake-up byte";
  } else {
    const std::vector<SentFrame> frames = Frames(true);
    ASSERT_GE(frames.size(), 2u);
    const SentFrame& last = frames[frames.size() - 2];
    EXPECT_EQ(last.address * 2 + last.length, c.programSize);
    EXPECT_EQ(frames.back(), (SentFrame{0xA780, 256})) << "the fix block";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boundary, SixteenBitSize,
    ::testing::Values(SizeCase{"OneWordUnder", 2 * 0xA780 - 2, RunCode::Written},
                      SizeCase{"AtTheLimit", 2 * 0xA780, RunCode::Written},
                      SizeCase{"OneByteOver", 2 * 0xA780 + 1, RunCode::ImageTooBig},
                      SizeCase{"OneWordOver", 2 * 0xA780 + 2, RunCode::ImageTooBig}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// The skip range of a release record is the 16-bit bootloaders' own: an 8-bit device that names
// one still gets every block.
TEST_F(RunLimits, AnEightBitDeviceGetsEveryBlockWhateverSkipRangeItNames) {
  CarryImage(66, 130);
  link->identification = Identification(66, 9);
  const Bytes record = ReleaseRecord("Rel 8", 0x0080, 0x0010);
  link->identification.insert(link->identification.end(), record.begin(), record.end());
  EXPECT_EQ(Update(), RunCode::Written);
  ASSERT_EQ(events.identified.size(), 1u);
  EXPECT_EQ(events.identified[0].releaseText, "Rel 8") << "the record was understood";
  EXPECT_EQ(Frames(false),
            (std::vector<SentFrame>{{0x00, 64}, {0x40, 64}, {0x80, 2}, {0x7E40, 64}}));
}

// Chips 71 and 72 get their last program block filled up to a whole block with erased flash
// scrambled with that block's key, for a plain image as for a scrambled one.
TEST_F(RunLimits, ChipsThatFillTheLastBlockFillItWithTheKeyOfThatBlock) {
  const uint8_t filler =
      static_cast<uint8_t>(0xFF ^ ScrambleKeyWith(TheBuildConfig.scrambleConstant, 0x80));
  struct Case {
    uint8_t chip;
    bool plain;
  };
  for (const Case& c : {Case{71, true}, Case{72, true}, Case{72, false}}) {
    Fresh();
    CarryImage(c.chip, 130, c.plain);
    link->identification = Identification(c.chip, 5);
    EXPECT_EQ(Update(), RunCode::Written);
    const std::vector<SentFrame> frames = Frames(false);
    ASSERT_EQ(frames.size(), 4u);
    const SentFrame& last = frames[2];
    EXPECT_EQ(last, (SentFrame{0x80, 64})) << int{c.chip};
    Bytes expected(64, filler);
    expected[0] = program[128];
    expected[1] = program[129];
    EXPECT_EQ(last.data, expected) << int{c.chip} << (c.plain ? " plain" : " scrambled");
  }
}

}  // namespace
