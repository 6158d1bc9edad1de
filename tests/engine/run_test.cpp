// Whole updates, search and programming run, against the scripted device of the fake link: what
// goes out, how each fault ends the run, and that a run leaves the carried image as it found it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/reply.h"
#include "engine/run_events.h"
#include "engine/update_session.h"
#include "fake_link.h"
#include "images/chip_layout.h"
#include "images/region_table.h"

namespace {

using namespace std::chrono_literals;

class RecordingEvents : public RunEvents {
 public:
  int pumps = 0;
  int stopAt = -1;
  std::function<void()> onPump;
  std::vector<int> resends;
  std::vector<RunCode> outcomes;
  UpdateSession* session = nullptr;

  void ProcessMessages() override {
    if (++pumps == stopAt && session != nullptr) session->RequestStop();
    if (onPump) onPump();
  }
  void Resend(int attempt) override { resends.push_back(attempt); }
  void Finished(const RunResult& result) override { outcomes.push_back(result.code); }
};

std::vector<size_t> Sizes(const std::vector<Bytes>& writes) {
  std::vector<size_t> sizes;
  for (const Bytes& write : writes) sizes.push_back(write.size());
  return sizes;
}

class EngineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    events.session = &session;
    for (int i = 0; i < 130; ++i) program[i] = static_cast<uint8_t>(i);
    // A plain 130-byte image for chip 66: two full frames, a last one of 2 bytes, the fix block.
    table.Fill(0, 0, RegionDescriptor{tail, 4, program, 130, nullptr, 0, 1, 0, 0});
    link.identification = {0x56, 0x05, 66, 0x00, 0x00, 0x4B};
  }
  // What the Update button starts.
  RunCode Update() {
    session.Update();
    return LastRunResult().code;
  }
  const RunResult& LastRunResult() const { return session.LastResult(); }

  FakeLink link;
  RecordingEvents events;
  RegionTable table;
  UpdateSession session{link, events, table, {}};
  uint8_t program[130];
  uint8_t tail[8] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
};

struct FaultCase {
  const char* name;
  std::vector<FrameFault> faults;
  RunCode outcome;
  std::vector<size_t> sizes;  // of every write: wake-up byte, programming-mode byte, frames
  std::vector<int> resends;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) {
  return out << c.name;
}

// clang-format off
const FaultCase FaultCases[] = {
  {"Clean",             {},                          RunCode::Written,
   {1, 1, 69, 69, 7, 69},                    {}},
  {"TwoRefusals",       {{Fault::Refuse, 1, 2}},     RunCode::Written,
   {1, 1, 69, 69, 69, 69, 7, 69},            {0, 1}},
  {"FiveRefusals",      {{Fault::Refuse, 0, 5}},     RunCode::ChecksumError,
   {1, 1, 69, 69, 69, 69, 69},               {0, 1, 2, 3, 4}},
  {"RefusedFixBlock",   {{Fault::Refuse, 3, 1}},     RunCode::Written,
   {1, 1, 69, 69, 7, 69, 69},                {0}},
  {"SilentFrame",       {{Fault::Silent, 2}},        RunCode::NoResponse,
   {1, 1, 69, 69, 7},                        {}},
  {"NoiseBeforeTheK",   {{Fault::Noise, 0}, {Fault::Noise, 3}}, RunCode::Written,
   {1, 1, 69, 69, 7, 69},                    {}},
  {"DeviceLost",        {{Fault::Lost, 1}},          RunCode::NoResponse,
   {1, 1, 69, 69},                           {}},
  // N and K in one answer: one answer too many, so the refusal may be any frame's still inside its
  // answer time; they all go out again, in order.
  {"RefusalAndKTogether", {{Fault::RefuseThenAck, 1}}, RunCode::Written,
   {1, 1, 69, 69, 69, 69, 7, 69},            {0}},
  {"RefusalAndKFiveTimes", {{Fault::RefuseThenAck, 2, 5}}, RunCode::ChecksumError,
   {1, 1, 69, 69, 7, 69, 69, 7, 69, 69, 7, 69, 69, 7, 69, 69, 7}, {0, 1, 2, 3, 4}},
};
// clang-format on

class FaultRun : public EngineRun, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultRun, EndsAsTheDeviceAnswers) {
  const FaultCase& c = GetParam();
  link.faults = c.faults;
  EXPECT_EQ(Update(), c.outcome);
  EXPECT_EQ(Sizes(link.writes), c.sizes);
  EXPECT_EQ(events.resends, c.resends);
  EXPECT_EQ(events.outcomes, std::vector<RunCode>{c.outcome}) << "one outcome per run";
  // A frame that gets no answer waits its full two seconds, five ms per message processing.
  if (c.outcome == RunCode::NoResponse) {
    EXPECT_GE(link.Elapsed(), 2000ms);
    EXPECT_GE(events.pumps, 400);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultRun, ::testing::ValuesIn(FaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The stop request is seen at the next message processing, between two frames.
TEST_F(EngineRun, StopBetweenFramesEndsWithUserAbort) {
  link.faults = {{Fault::Silent, 1}};
  events.stopAt = 10;
  EXPECT_EQ(Update(), RunCode::UserAbort);
  EXPECT_EQ(Sizes(link.writes), (std::vector<size_t>{1, 1, 69, 69}));
  EXPECT_EQ(LastRunResult().text, " User Abort !! ");
}

// A stop while the run waits for a release record, or for the answer to the programming-mode
// byte, ends the run before any frame: the wait after that byte must not swallow it.
TEST_F(EngineRun, StopBeforeTheFirstFrameEndsWithUserAbort) {
  link.identification = {0x56, 0x09, 66, 0x00, 0x00, 0x4B};  // a version that sends a record
  events.stopAt = 30;                                        // inside the 251-poll record wait
  EXPECT_EQ(Update(), RunCode::UserAbort);
  EXPECT_EQ(Sizes(link.writes), (std::vector<size_t>{1, 1})) << "wake-up and programming-mode byte";
  EXPECT_EQ(events.outcomes, std::vector<RunCode>{RunCode::UserAbort});
}

TEST_F(EngineRun, SearchEndsWithoutADeviceOrAUsablePort) {
  link.identification.clear();
  EXPECT_EQ(Update(), RunCode::DeviceNotFound);
  EXPECT_EQ(link.wakes, 100);
  EXPECT_GE(link.Elapsed(), 10s) << "every try waits its 100 ms";

  link.writes.clear();
  link.usable = false;
  EXPECT_EQ(Update(), RunCode::PortNotUsable);
  EXPECT_TRUE(link.writes.empty());
}

// On a 4800 baud line a stray K that crosses the last byte of the first frame is no answer: the
// frame's own K needs its byte time too. The refusal behind it wins.
TEST_F(EngineRun, StrayKBeforeTheAnswersByteTimeLosesToTheRefusal) {
  link.baud = 4800;
  link.faults = {{Fault::StrayKThenRefuse, 0}};
  EXPECT_EQ(Update(), RunCode::Written);
  ASSERT_EQ(Sizes(link.writes), (std::vector<size_t>{1, 1, 69, 69, 69, 7, 69}));
  EXPECT_EQ(link.writes[3], link.writes[2]) << "the refused frame goes out again, not the next";
  EXPECT_EQ(events.resends, std::vector<int>{0});
}

// The stray K passes for the first frame's answer; its refusal comes while the second frame is on
// the line, far too early to answer that one. The first frame goes out again, then the second.
TEST_F(EngineRun, LateRefusalSendsTheFrameBeforeAgain) {
  link.baud = 4800;
  link.faults = {{Fault::StrayKThenLateRefusal, 0}};
  EXPECT_EQ(Update(), RunCode::Written);
  ASSERT_EQ(Sizes(link.writes), (std::vector<size_t>{1, 1, 69, 69, 69, 69, 7, 69}));
  EXPECT_EQ(link.writes[4], link.writes[2]) << "the refused frame goes out again";
  EXPECT_EQ(link.writes[5], link.writes[3]) << "then the one whose wait showed the refusal";
}

// What the search makes of the answers to its wake-up bytes, before any frame goes out.
struct SearchCase {
  const char* name;
  Bytes identification;
  Bytes beforeFirst;  // comes before the first identification, after the drain
  bool echoes;
  RunCode outcome;
  int wakes;
};

std::ostream& operator<<(std::ostream& out, const SearchCase& c) {
  return out << c.name;
}

const Bytes Chip66{0x56, 0x05, 66, 0x00, 0x00, 0x4B};

// clang-format off
const SearchCase SearchCases[] = {
  // A line that echoes gives back the wake-up byte: a frame's own K would later pass for its answer.
  {"EchoingLine",           Chip66, {},    true,  RunCode::LineEchoes,              1},
  {"EchoOnlyNoDevice",      {},     {},    true,  RunCode::LineEchoes,              1},
  // A K left over from a stopped run, alone in the first read, identifies nothing.
  {"StaleKBeforeTheAnswer", Chip66, {0x4B}, false, RunCode::Written,                2},
  // An identification cut once on the line is tried again.
  {"CutIdentificationOnce", Chip66, {0x56, 0x05, 66, 0x00, 0x4B}, false, RunCode::Written, 2},
  // Preparation 0x4B reads as the closing K every time: the device is refused, not guessed at.
  {"PreparationReadsAsK",   {0x56, 0x05, 66, 0x00, 0x4B, 0x4B}, {}, false,
   RunCode::AmbiguousIdentification, 2},
  {"BoardReadsAsK",         {0x56, 0x05, 66, 0x4B, 0x00, 0x4B}, {}, false,
   RunCode::AmbiguousIdentification, 2},
  {"OldBootloaderChipAndK", {66, 0x4B}, {}, false, RunCode::Written,                1},
};
// clang-format on

class SearchAnswer : public EngineRun, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchAnswer, OnlyAWholeIdentificationFindsTheDevice) {
  const SearchCase& c = GetParam();
  link.identification = c.identification;
  link.beforeFirstIdentification = c.beforeFirst;
  link.echoes = c.echoes;
  EXPECT_EQ(Update(), c.outcome);
  EXPECT_EQ(link.wakes, c.wakes);
  EXPECT_EQ(link.frames, c.outcome == RunCode::Written ? 4 : 0);
  EXPECT_EQ(events.outcomes, std::vector<RunCode>{c.outcome});
  if (c.outcome != RunCode::Written) {
    EXPECT_EQ(LastRunResult().text, " Error !! ");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, SearchAnswer, ::testing::ValuesIn(SearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The production line: a device with preparation 0x01 written, then one whose preparation byte is
// 0x4B. Nothing the first device said may complete the second one's identification.
TEST_F(EngineRun, NextDeviceIsNotIdentifiedWithTheFirstOnesBytes) {
  link.identification = {0x56, 0x05, 66, 0x00, 0x01, 0x4B};
  ASSERT_EQ(Update(), RunCode::Written);
  link.identification = {0x56, 0x05, 66, 0x00, 0x4B, 0x4B};
  link.frames = 0;
  EXPECT_EQ(Update(), RunCode::AmbiguousIdentification);
  EXPECT_EQ(link.frames, 0);
}

// A 16-bit image of six blocks (0x000 to 0x280) for chip 254, version 9, whose release record names
// a skip range. The first block holds the jump into the bootloader: a range over it ends the run
// before any frame; a range of length 0 skips nothing.
struct SkipCase {
  const char* name;
  uint16_t start;
  uint16_t length;
  RunCode outcome;
  std::vector<int> addresses;  // of the program frames sent, the fix block left out
};

std::ostream& operator<<(std::ostream& out, const SkipCase& c) {
  return out << c.name;
}

// clang-format off
const SkipCase SkipCases[] = {
  {"None",             0,      0,      RunCode::Written, {0x000, 0x080, 0x100, 0x180, 0x200, 0x280}},
  {"LengthZero",       0x80,   0,      RunCode::Written, {0x000, 0x080, 0x100, 0x180, 0x200, 0x280}},
  {"InsideTheImage",   0x100,  0x80,   RunCode::Written, {0x000, 0x180, 0x200, 0x280}},
  {"BeyondTheImage",   0xF000, 0x100,  RunCode::Written, {0x000, 0x080, 0x100, 0x180, 0x200, 0x280}},
  {"OverTheFirstBlock", 0x80,  1,      RunCode::SkipRangeOverFirstBlock, {}},
  {"FromAddressOne",   1,      0x100,  RunCode::SkipRangeOverFirstBlock, {}},
  {"WholeMemory",      1,      0xFFFF, RunCode::SkipRangeOverFirstBlock, {}},
};
// clang-format on

class SkipRangeRun : public EngineRun, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipRangeRun, FirstBlockIsNeverSkipped) {
  const SkipCase& c = GetParam();
  std::vector<uint8_t> image(6 * 256, 0x5A);
  table.Fill(0, 6,
             RegionDescriptor{tail, 4, image.data(), static_cast<int32_t>(image.size()), nullptr, 0,
                              1, 0, 0});
  link.identification = {0x56, 0x09, 0xFE, 0x10, 0x11, 0x4B, 0x52, 28, 0x00};
  link.identification.resize(link.identification.size() + 24, 'r');
  link.identification.insert(
      link.identification.end(),
      {static_cast<uint8_t>(c.start), static_cast<uint8_t>(c.start >> 8),
       static_cast<uint8_t>(c.length), static_cast<uint8_t>(c.length >> 8), 0x4B});
  EXPECT_EQ(Update(), c.outcome);
  std::vector<int> addresses;
  for (const Bytes& write : link.writes) {
    if (write.size() == 5 + 256 + 1 && write[1] < 0xA0) {
      addresses.push_back(write[0] << 16 | write[1] << 8 | write[2]);
    }
  }
  EXPECT_EQ(addresses, c.addresses);
  if (c.outcome != RunCode::Written) {
    EXPECT_EQ(Sizes(link.writes), std::vector<size_t>{1}) << "not even the programming-mode byte";
    EXPECT_EQ(LastRunResult().text, " Error !! ");
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, SkipRangeRun, ::testing::ValuesIn(SkipCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Chip 71 fills its last block and gets its tail bytes from the fifth on cleared; both the jump
// and the cleared bytes go into the frames only, so a second press sends the same bytes again.
TEST_F(EngineRun, SecondPressSendsTheSameBytesAndTheImageStaysAsCarried) {
  table.Fill(0, 8, RegionDescriptor{tail, 8, program, 130, nullptr, 0, 1, 0, 0});
  link.identification = {0x56, 0x05, 71, 0x00, 0x00, 0x4B};
  const std::vector<uint8_t> carried(program, program + 130);
  const std::vector<uint8_t> carriedTail(tail, tail + 8);

  ASSERT_EQ(Update(), RunCode::Written);
  const std::vector<Bytes> first = link.writes;
  link.writes.clear();
  ASSERT_EQ(Update(), RunCode::Written);

  EXPECT_EQ(link.writes, first);
  EXPECT_EQ(std::vector<uint8_t>(program, program + 130), carried);
  EXPECT_EQ(std::vector<uint8_t>(tail, tail + 8), carriedTail);
  ASSERT_EQ(Sizes(first), (std::vector<size_t>{1, 1, 69, 69, 69, 69}));
  EXPECT_EQ(Bytes(first[2].begin() + 4, first[2].begin() + 9), (Bytes{0x40, 0xEF, 0x3F, 0xF0, 4}));
  EXPECT_EQ(Bytes(first[5].end() - 9, first[5].end() - 1),
            (Bytes{0xA1, 0xA2, 0xA3, 0xA4, 0, 0, 0, 0}));
}

}  // namespace

// A slow bootloader's pause follows every frame the device took (two full frames, the last one,
// the fix block), and the frames stay as they were. The pause after the fix block may pass in
// the wait for a late refusal that ends every run: three pauses at least lie between frames.
TEST_F(EngineRun, AFramePauseFollowsEveryFrameTaken) {
  EXPECT_EQ(Update(), RunCode::Written);
  const auto plain = link.Elapsed();
  const std::vector<size_t> sizes = Sizes(link.writes);

  FakeLink slowLink;
  slowLink.identification = link.identification;
  SessionOptions options;
  options.framePause = 40;
  UpdateSession paused(slowLink, events, table, options);
  paused.Update();
  EXPECT_EQ(paused.LastResult().code, RunCode::Written);
  EXPECT_EQ(Sizes(slowLink.writes), sizes);
  EXPECT_GE(slowLink.Elapsed() - plain, 3 * 40ms);
  EXPECT_LE(slowLink.Elapsed() - plain, 4 * 40ms);
}
