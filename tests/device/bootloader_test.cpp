// The simulated bootloader's protocol, byte for byte: identification, release record, checked
// frames, the protected bootloader area, unscrambling, the line of devices and injected faults.
#include "device/bootloader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bootloader_feed.h"
#include "device/line_faults.h"
#include "device/run_output.h"
#include "images/scramble_key.h"

namespace {

class BootloaderTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetBootloader(); }
};

TEST_F(BootloaderTest, EveryWakeByteGetsTheIdentificationOfTheConfiguredDevice) {
  StartBootloader(Line({Device(254, 9, 16, 0x11)}));
  EXPECT_EQ(Feed({0x00, 0x55}), Bytes{}) << "a sleeping bootloader ignores other bytes";
  for (uint8_t wake : {0xC2, 0xC5, 0xC6}) {
    EXPECT_EQ(Feed({wake}), (Bytes{0x56, 0x09, 0xFE, 0x10, 0x11, 0x4B}));
  }
  EXPECT_EQ(SimulatedDevices()[0].counts.identifications, 3);
  EXPECT_EQ(RunTotals().ignoredBytes, 2);
}

// The summary says which wake-up bytes came; told one, the bootloader answers that one alone.
TEST_F(BootloaderTest, EveryWakeByteIsCountedAndAToldOneIsTheOnlyOneAnswered) {
  DeviceOptions options = Line({Device(254, 9, 16, 0x11)});
  options.answeredWakeByte = 0xC5;
  StartBootloader(options);
  EXPECT_EQ(Feed({0xC2}), Bytes{});
  EXPECT_EQ(Feed({0xC6}), Bytes{});
  EXPECT_EQ(Feed({0xC6}), Bytes{});
  EXPECT_EQ(Feed({0xC5}), (Bytes{0x56, 0x09, 0xFE, 0x10, 0x11, 0x4B}));
  EXPECT_EQ(SimulatedDevices()[0].counts.identifications, 1);
  const std::string summary = SummaryJson("test");
  EXPECT_NE(summary.find("\"wakeBytes\":{\"C2\":1,\"C5\":1,\"C6\":2}"), std::string::npos)
      << summary;
}

TEST_F(BootloaderTest, AnOldBootloaderAnswersItsChipCodeAndK) {
  DeviceProfile old = Device(66, 0);
  old.oldBootloader = true;
  StartBootloader(Line({old}));
  EXPECT_EQ(Feed({Wake}), (Bytes{0x42, 0x4B}));
}

// The updater takes a bootloader without V for version 0, whatever version the device was given,
// so the device keeps the memory layout of version 0: code 66 ends its application at 0x7EC0
// there, 0x7E40 from version 5 on.
TEST_F(BootloaderTest, AnOldBootloaderHasTheMemoryLayoutTheUpdaterExpectsOfVersion0) {
  DeviceProfile old = Device(66, 9);
  old.oldBootloader = true;
  StartBootloader(Line({old}));
  Feed({Wake});
  const DeviceRecord& device = SimulatedDevices()[0];
  EXPECT_EQ(device.layout.programEnd, 0x7EC0);
  EXPECT_EQ(device.layout.entry, 0x7F00);
  EXPECT_EQ(Feed(ProgramFrame(0x7EC0, Filled(64, 0x11), false)), Ack);
  EXPECT_TRUE(device.written);
  EXPECT_EQ(device.counts.violations, 0);
}

// A bootloader from version 5 that identified itself with V writes only after 0xCC, and a new
// identification leaves programming mode; older ones are never sent 0xCC and write at once.
TEST_F(BootloaderTest, WritesOnlyInProgrammingModeFromVersion5) {
  struct Case {
    const char* name;
    uint8_t version;
    bool old;
    Bytes before;  // what the updater sends before the frames
    bool taken;
  };
  const Case cases[] = {
      {"version 5 without 0xCC", 5, false, {Wake}, false},
      {"version 9 after 0xCC", 9, false, {Wake, 0xCC}, true},
      {"0xCC before the wake-up", 9, false, {0xCC, Wake}, false},
      {"woken again after 0xCC", 9, false, {Wake, 0xCC, Wake}, false},
      {"version 200 without 0xCC", 200, false, {Wake}, false},
      {"version 4 without 0xCC", 4, false, {Wake}, true},
      {"without V", 9, true, {Wake}, true},
  };
  for (const Case& c : cases) {
    DeviceProfile profile = Device(72, c.version);
    profile.oldBootloader = c.old;
    StartBootloader(Line({profile}));
    Feed(c.before);
    EXPECT_EQ(Feed(ProgramFrame(0x40, Filled(64, 0xA5), false)), c.taken ? Ack : Bytes{}) << c.name;
    EXPECT_EQ(Feed(WithChecksum({0x40, 0x00, 0x12, 0x01, 0x00})), c.taken ? Ack : Bytes{})
        << c.name;
    const DeviceRecord& device = SimulatedDevices()[0];
    EXPECT_EQ(device.flash[0x40], c.taken ? 0xA5 : -1) << c.name;
    EXPECT_EQ(device.eeprom[0], c.taken ? 0x12 : -1) << c.name;
    EXPECT_EQ(device.counts.framesBeforeProgramMode, c.taken ? 0 : 2) << c.name;
    EXPECT_EQ(RunTotals().framesBeforeProgramMode, c.taken ? 0 : 2) << c.name;
    EXPECT_EQ(device.counts.frames, c.taken ? 2 : 0) << c.name << ": no frame of the run";
    Feed({0xCC});
    EXPECT_EQ(Feed(ProgramFrame(0x80, Filled(64, 0x5B), false)), Ack) << c.name;
  }
}

TEST_F(BootloaderTest, TheReleaseRecordFollowsTheIdentification) {
  DeviceProfile device = Device(254, 9);
  device.release = {true, "FW 2.7", 0x1000, 0x0100, false};
  StartBootloader(Line({device}));
  Bytes expected = {0x56, 0x09, 0xFE, 0x10, 0x11, 0x4B, 'R', 28,
                    0x00, 'F',  'W',  ' ',  '2',  '.',  '7'};
  expected.resize(expected.size() + 18, 0x00);
  expected.insert(expected.end(), {0x00, 0x10, 0x00, 0x01, 'K'});
  EXPECT_EQ(Feed({Wake}), expected);

  ResetBootloader();
  device.release.endless = true;
  StartBootloader(Line({device}));
  expected.pop_back();
  EXPECT_EQ(Feed({Wake}), expected) << "a record that never completes lacks its K";
}

TEST_F(BootloaderTest, ChecksEveryFrameAndAnswersKOrN) {
  StartBootloader(Line({Device(72, 9)}));
  Feed({Wake});
  EXPECT_EQ(Feed({0xCC}), Ack) << "programming mode";
  Bytes good = ProgramFrame(0x40, Filled(64, 0xA5), false);
  Bytes bad = good;
  bad.back() ^= 1;
  EXPECT_EQ(Feed(bad), Refusal);
  EXPECT_EQ(Feed(bad), Refusal);
  EXPECT_EQ(Feed(good), Ack);
  EXPECT_EQ(Feed({0x40, 0x00, 0x12, 0x01, 0x00, 0xAD}), Ack) << "EEPROM byte 0 of 0x12";
  EXPECT_EQ(Feed({0x40, 0x01, 0x12, 0x01, 0x00, 0xAD}), Refusal);

  const DeviceRecord& device = SimulatedDevices()[0];
  EXPECT_EQ(device.counts.badChecksums, 3);
  EXPECT_EQ(device.counts.resends, 1) << "the identical bad frame again";
  EXPECT_EQ(device.counts.frames, 4);
  EXPECT_EQ(device.counts.programFrames, 1);
  EXPECT_EQ(device.counts.programModeRequests, 1);
  EXPECT_EQ(device.eeprom[0], 0x12);
  EXPECT_EQ(device.flash[0x40], 0xA5);
  EXPECT_EQ(device.flash[0x3F], -1);
}

TEST_F(BootloaderTest, RefusesAndRecordsWritesIntoTheBootloaderButTakesTheFixBlock) {
  struct Case {
    int chip;
    uint32_t address;
    size_t length;
    bool taken;
  };
  // programEnd: 0x7E40 for code 66 from version 5, 0xA780 (address units) for code 254.
  const Case cases[] = {
      {66, 0x7E00, 64, true},   {66, 0x7E40, 64, true},    {66, 0x7E41, 64, false},
      {66, 0x7E80, 1, false},   {66, 0x7FC0, 64, false},   {254, 0xA700, 256, true},
      {254, 0xA780, 256, true}, {254, 0xA781, 256, false}, {254, 0xA800, 2, false},
  };
  for (const Case& c : cases) {
    StartBootloader(Line({Device(c.chip, 9)}));
    Feed({Wake, 0xCC});
    Bytes frame = ProgramFrame(c.address, Filled(c.length, 0x11), c.chip == 254);
    EXPECT_EQ(Feed(frame), c.taken ? Ack : Refusal) << c.chip << " at " << c.address;
    Feed(frame);
    const DeviceRecord& device = SimulatedDevices()[0];
    EXPECT_EQ(device.counts.violations, c.taken ? 0 : 1) << "counted once for its resends";
    EXPECT_EQ(device.violationAddresses,
              c.taken ? std::vector<uint32_t>{} : std::vector<uint32_t>{c.address});
    EXPECT_EQ(device.written, c.address == static_cast<uint32_t>(device.layout.programEnd));
  }
}

// A frame refused on its first sending is judged when it is resent, and counted then.
TEST_F(BootloaderTest, AFrameFirstRefusedIsCountedWhenItsResendIsJudged) {
  DeviceOptions options = Line({Device(66, 9)});
  options.faults.refusals = {{1, 1}, {2, 1}};
  StartBootloader(options);
  Feed({Wake, 0xCC});
  const Bytes intoBootloader = ProgramFrame(0x7E80, Filled(64, 0x11), false);
  EXPECT_EQ(Feed(intoBootloader), Refusal);
  EXPECT_EQ(Feed(intoBootloader), Refusal);
  const Bytes program = ProgramFrame(0x40, Filled(64, 0x22), false);
  EXPECT_EQ(Feed(program), Refusal);
  EXPECT_EQ(Feed(program), Ack);
  const DeviceRecord& device = SimulatedDevices()[0];
  EXPECT_EQ(device.counts.violations, 1);
  EXPECT_EQ(device.counts.programFrames, 1);
}

TEST_F(BootloaderTest, StoresTheFlashUnscrambledWithTheGivenOrWorkedOutConstant) {
  constexpr uint8_t K = 0x5A;
  // Code 72 from version 5 jumps with 40 EF 7F F0; the updater scrambles the jump with key(0).
  Bytes plainFirst = {0x40, 0xEF, 0x7F, 0xF0, 0x01, 0x02};
  plainFirst.resize(64, 0x33);
  Bytes plainSecond = Filled(64, 0x44);
  auto scrambled = [](const Bytes& plain, uint8_t address) {
    Bytes bytes = plain;
    for (uint8_t& byte : bytes) byte ^= ScrambleKeyWith(K, address);
    return bytes;
  };
  for (std::optional<uint8_t> given : {std::optional<uint8_t>(K), std::optional<uint8_t>()}) {
    DeviceOptions options = Line({Device(72, 9)});
    options.scrambleConstant = given;
    StartBootloader(options);
    Feed({Wake, 0xCC});
    ASSERT_EQ(Feed(ProgramFrame(0x40, scrambled(plainSecond, 0x40), false)), Ack);
    ASSERT_EQ(Feed(ProgramFrame(0x00, scrambled(plainFirst, 0x00), false)), Ack);
    const DeviceRecord& device = SimulatedDevices()[0];
    ASSERT_EQ(FlashScrambleConstant(device), K);
    std::vector<int16_t> flash = PlainFlash(device, K);
    for (size_t i = 0; i < 64; ++i) {
      EXPECT_EQ(flash[i], plainFirst[i]) << i;
      EXPECT_EQ(flash[64 + i], plainSecond[i]) << 64 + i;
    }
    EXPECT_EQ(flash[128], -1);
  }
}

// The first frame carries the updater's jump over the reset vector, scrambled with the key of
// address 0. The device decodes the GOTO and compares its target with its own bootloader's entry.
TEST_F(BootloaderTest, ChecksThatTheJumpLeadsToItsOwnBootloaderEntry) {
  constexpr uint8_t K = 0x5A;
  struct Case {
    int chip;
    uint8_t version;
    bool old;
    Bytes jump;  // plain; empty: the first frame never comes
    std::optional<int32_t> target;
    bool correct;
  };
  const Bytes goto254 = {0x00, 0xA8, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
  const Case cases[] = {
      {72, 9, false, {0x40, 0xEF, 0x7F, 0xF0}, 0xFE80, true},
      {72, 9, false, {0x80, 0xEF, 0x7F, 0xF0}, 0xFF00, false},
      {72, 4, false, {0x80, 0xEF, 0x7F, 0xF0}, 0xFF00, true},
      {72, 9, true, {0x80, 0xEF, 0x7F, 0xF0}, 0xFF00, true},
      {66, 9, false, {0x40, 0xEF, 0x3F, 0xF0}, 0x7E80, true},
      {70, 9, false, {0x80, 0xEF, 0x0F, 0xF0}, 0x1F00, true},
      {70, 9, false, {0x40, 0xEF, 0x0F, 0xF0}, 0x1E80, false},
      {199, 9, false, {0x00, 0xEF, 0x1E, 0xF0}, 0x3C00, true},
      {199, 9, false, {0x00, 0xEF, 0x1E, 0xE0}, std::nullopt, false},
      {254, 9, false, goto254, 0xA800, true},
      {253, 9, false, {0x00, 0x54, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00}, 0x15400, true},
      {253, 9, false, goto254, 0xA800, false},
      {254, 9, false, {0x00, 0xA8, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00}, std::nullopt, false},
      {254, 9, false, {}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    DeviceProfile profile = Device(c.chip, c.version);
    profile.oldBootloader = c.old;
    StartBootloader(Line({profile}));
    Feed({Wake, 0xCC});
    bool sixteenBit = c.chip >= 252;
    if (!c.jump.empty()) {
      Bytes data = c.jump;
      data.resize(sixteenBit ? 256 : 64, 0x00);
      for (uint8_t& byte : data) byte ^= ScrambleKeyWith(K, 0);
      ASSERT_EQ(Feed(ProgramFrame(0x00, data, sixteenBit)), Ack);
    }
    std::string what = std::to_string(c.chip) + " version " + std::to_string(c.version) +
                       (c.old ? " old" : "") + " " + ::testing::PrintToString(c.jump);
    const DeviceRecord& device = SimulatedDevices()[0];
    ReceivedJump jump = JumpReceived(device);
    EXPECT_EQ(jump.received, !c.jump.empty()) << what;
    EXPECT_EQ(jump.target, c.target) << what;
    EXPECT_EQ(jump.correct, c.correct) << what;
    EXPECT_EQ(FlashScrambleConstant(device), c.target ? std::optional<uint8_t>(K) : std::nullopt)
        << what;
    bool wrong = jump.received && !c.correct;
    EXPECT_NE(SummaryJson("done").find("\"wrongJumps\":" + std::to_string(wrong ? 1 : 0)),
              std::string::npos)
        << what;
  }
}

TEST_F(BootloaderTest, APlainImageOrAnUnknownJumpLeavesTheFlashAsReceived) {
  DeviceOptions options = Line({Device(72, 9)});
  options.plainImage = true;
  StartBootloader(options);
  Feed({Wake, 0xCC});
  Feed(ProgramFrame(0x00, {0x40, 0xEF, 0x7F, 0xF0}, false));
  EXPECT_EQ(FlashScrambleConstant(SimulatedDevices()[0]), std::nullopt);

  StartBootloader(Line({Device(72, 9)}));
  Feed({Wake, 0xCC});
  Feed(ProgramFrame(0x00, {0x40, 0x12, 0x7F, 0x30}, false));
  EXPECT_EQ(FlashScrambleConstant(SimulatedDevices()[0]), std::nullopt)
      << "no constant makes a GOTO of it";
}

// The first frame of the next 256 bytes opens the page also when it is refused and resent.
TEST_F(BootloaderTest, EepromFramesBeyondOneByteAddressesFillTheNextPage) {
  DeviceOptions options = Line({Device(72, 9)});
  options.faults.refusals = {{257, 2}};
  StartBootloader(options);
  Feed({Wake, 0xCC});
  auto value = [](int index) { return static_cast<uint8_t>(index * 7 + (index >> 8)); };
  for (int index = 0; index < 300; ++index) {
    Bytes frame = WithChecksum({0x40, static_cast<uint8_t>(index), value(index), 0x01, 0x00});
    Bytes answer = Feed(frame);
    while (answer == Refusal) answer = Feed(frame);
    ASSERT_EQ(answer, Ack) << index;
  }
  const DeviceRecord& device = SimulatedDevices()[0];
  EXPECT_EQ(device.eeprom[0], value(0));
  EXPECT_EQ(device.eeprom[255], value(255));
  EXPECT_EQ(device.eeprom[256], value(256));
  EXPECT_EQ(device.eeprom[299], value(299));
  EXPECT_EQ(device.counts.eepromFrames, 300);

  StartBootloader(Line({Device(199, 9)}));
  Feed({Wake, 0xCC});
  EXPECT_EQ(Feed(WithChecksum({0x40, 0x00, 0x12, 0x01, 0x00})), Refusal)
      << "a chip without data EEPROM";
}

TEST_F(BootloaderTest, TheNextDeviceAnswersOnceTheOneBeforeWasWrittenAndAnsweredAgain) {
  DeviceProfile first = Device(254, 9);
  first.answerAgain = true;
  StartBootloader(Line({first, Device(72, 9, 5, 0x84)}));
  const Bytes firstIdent = {0x56, 0x09, 0xFE, 0x10, 0x11, 0x4B};
  const Bytes secondIdent = {0x56, 0x09, 0x48, 0x05, 0x84, 0x4B};

  EXPECT_EQ(Feed({Wake}), firstIdent);
  EXPECT_EQ(Feed({Wake}), firstIdent) << "not written yet";
  Feed({0xCC});
  EXPECT_EQ(Feed(ProgramFrame(0xA780, Filled(256, 0xFF), true)), Ack);
  EXPECT_EQ(Feed({Wake}), firstIdent) << "written: it answers once more";

  Bytes access = {0x00, 0x0F};
  for (char c : std::string("K7Q2M9P4TR8WZ1A")) access.push_back(static_cast<uint8_t>(c));
  uint16_t sum = 0;
  for (uint8_t byte : access) sum = static_cast<uint16_t>(sum + byte);
  access.push_back(static_cast<uint8_t>(sum >> 8));
  access.push_back(static_cast<uint8_t>(sum));
  EXPECT_EQ(Feed(access), Bytes{});
  EXPECT_EQ(Feed({0x04, 0x00, 0x00, 0x04}), Bytes{});
  const std::vector<SumFrameRecord>& frames = SimulatedDevices()[0].sumFrames;
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].command, 0x00);
  EXPECT_EQ(frames[0].payload, "K7Q2M9P4TR8WZ1A");
  EXPECT_TRUE(frames[0].sumOk);
  EXPECT_EQ(frames[1].command, 0x04);
  EXPECT_TRUE(frames[1].sumOk);

  EXPECT_EQ(Feed({Wake}), secondIdent);
  Feed({0xCC});
  EXPECT_FALSE(AllDevicesDone());
  EXPECT_EQ(Feed(ProgramFrame(0xFE40, Filled(64, 0xFF), false)), Ack);
  EXPECT_TRUE(AllDevicesDone());
  EXPECT_EQ(Feed({Wake}), Bytes{}) << "no device left to answer";
}

TEST_F(BootloaderTest, WithStayTheLastDeviceStartsAfresh) {
  DeviceOptions options = Line({Device(72, 9)});
  options.stay = true;
  StartBootloader(options);
  Feed({Wake, 0xCC});
  Feed(ProgramFrame(0xFE40, Filled(64, 0xFF), false));
  EXPECT_FALSE(AllDevicesDone());
  EXPECT_EQ(Feed({Wake}).size(), 6u);
  EXPECT_FALSE(SimulatedDevices()[0].written);
}

TEST_F(BootloaderTest, InjectsTheFaultsItIsAskedFor) {
  DeviceOptions options = Line({Device(72, 9)});
  options.faults.refusals = {{2, 2}};
  options.faults.silentFrames = {3};
  options.faults.vanishAfter = 4;
  options.faults.noiseBytes = 20;
  StartBootloader(options);
  Bytes ident = Feed({Wake});
  ASSERT_EQ(ident.size(), 26u);
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_TRUE(ident[i] != 'K' && ident[i] != 'N' && ident[i] != 'V' && ident[i] != 'R');
  }
  EXPECT_EQ(ident[20], 'V');
  Feed({0xCC});

  EXPECT_EQ(Feed(ProgramFrame(0x00, Filled(64, 1), false)), Ack);
  Bytes second = ProgramFrame(0x40, Filled(64, 2), false);
  EXPECT_EQ(Feed(second), Refusal);
  EXPECT_EQ(Feed(second), Refusal);
  EXPECT_EQ(Feed(second), Ack);
  EXPECT_EQ(Feed(ProgramFrame(0x80, Filled(64, 3), false)), Bytes{});
  EXPECT_EQ(SimulatedDevices()[0].flash[0x80], -1) << "a silenced frame is not stored";
  EXPECT_FALSE(VanishDue());
  EXPECT_EQ(Feed(ProgramFrame(0xC0, Filled(64, 4), false)), Ack);
  EXPECT_TRUE(VanishDue());

  const DeviceCounts& counts = SimulatedDevices()[0].counts;
  EXPECT_EQ(counts.injectedRefusals, 2);
  EXPECT_EQ(counts.silenced, 1);
  EXPECT_EQ(counts.resends, 2);
  EXPECT_EQ(RunTotals().faults, 5) << "noise, two refusals, the silence, the vanishing";
}

// The faults of a bad cable and of a run stopped mid-write: an echo of every byte before the
// answer, an N and a K in one answer, a K left on the line, a device that comes back after it
// vanished and vanishes no more.
TEST_F(BootloaderTest, PlaysAnEchoingLineAStrayKAndADeviceThatComesBack) {
  DeviceOptions options = Line({Device(72, 9)});
  options.faults.refuseThenAck = {1};
  options.faults.echo = true;
  options.faults.staleAck = true;
  options.faults.vanishAfter = 1;
  StartBootloader(options);
  EXPECT_EQ(StaleAnswer(), Ack);
  EXPECT_EQ(StaleAnswer(), Bytes{}) << "only before the first answer";
  Bytes ident = Feed({Wake});
  ASSERT_EQ(ident.size(), 7u);
  EXPECT_EQ(ident[0], Wake);
  EXPECT_EQ(ident[1], 'V');
  EXPECT_EQ(Feed({0xCC}), (Bytes{0xCC, 'K'}));

  const Bytes first = ProgramFrame(0x00, Filled(64, 1), false);
  Bytes refusedThenAcked = first;
  refusedThenAcked.insert(refusedThenAcked.end(), {'N', 'K'});
  EXPECT_EQ(Feed(first), refusedThenAcked);
  EXPECT_EQ(SimulatedDevices()[0].flash[0], -1) << "a refused frame is not stored";
  EXPECT_TRUE(VanishDue());
  Reappear();
  Bytes acked = first;
  acked.push_back('K');
  EXPECT_EQ(Feed(first), acked);
  EXPECT_EQ(SimulatedDevices()[0].flash[0], 1);
  EXPECT_FALSE(VanishDue());
  EXPECT_EQ(RunTotals().faults, 4) << "stale K, echo, N and K, the vanishing";
}

TEST_F(BootloaderTest, AnNOnlyDeviceRefusesEvenTheWakeUp) {
  DeviceOptions options = Line({Device(254, 9)});
  options.faults.onlyRefuse = true;
  StartBootloader(options);
  EXPECT_EQ(Feed({Wake}), Refusal);
  EXPECT_EQ(Feed({0xCC}), Bytes{});
}

TEST_F(BootloaderTest, AFrameCutOffByAQuietLineIsForgotten) {
  StartBootloader(Line({Device(72, 9)}));
  Feed({Wake, 0xCC});
  Bytes frame = ProgramFrame(0x00, Filled(64, 9), false);
  Feed(Bytes(frame.begin(), frame.begin() + 10));
  EXPECT_TRUE(FramePending());
  DropPartialFrame();
  EXPECT_FALSE(FramePending());
  EXPECT_EQ(Feed(frame), Ack);
  EXPECT_EQ(RunTotals().droppedFrames, 1);
}

LineFault Aimed(LineFaultKind kind, int frame, int byte = -1, std::optional<uint8_t> value = {}) {
  LineFault fault;
  fault.kind = kind;
  fault.frame = frame;
  fault.byte = byte;
  fault.value = value;
  return fault;
}

// A byte damaged on the line strikes the frame or answer it is aimed at, once: the updater's
// resend of the same frame comes through.
TEST_F(BootloaderTest, LineFaultsDamageTheFrameOrAnswerTheyAreAimedAt) {
  struct Case {
    const char* name;
    std::vector<LineFault> in, out;
    std::vector<FrameRefusal> refusals;
    Bytes firstAnswer;
    Bytes resendAnswer;
    bool stored;        // after both sendings
    int strayAcks = 0;  // Ks that answer no frame
  };
  const Case cases[] = {
      {"a changed byte fails the checksum",
       {Aimed(LineFaultKind::Change, 1, 10)},
       {},
       {},
       Refusal,
       Ack,
       true},
      {"a dropped byte leaves the frame short",
       {Aimed(LineFaultKind::Drop, 1, 10)},
       {},
       {},
       {},
       Ack,
       true},
      {"a doubled byte pushes the checksum out",
       {Aimed(LineFaultKind::Double, 1, 10)},
       {},
       {},
       Refusal,
       Ack,
       true},
      {"aimed at the second sending, resends counted",
       {Aimed(LineFaultKind::Change, 2)},
       {},
       {},
       Ack,
       Refusal,
       true},
      {"a lost K", {}, {Aimed(LineFaultKind::Drop, 1)}, {}, {}, Ack, true},
      {"a doubled K", {}, {Aimed(LineFaultKind::Double, 1)}, {}, Bytes{'K', 'K'}, Ack, true, 1},
      {"an N that arrives as K",
       {},
       {Aimed(LineFaultKind::Change, 1, 0, 'K')},
       {{1, 2}},
       Ack,
       Refusal,
       false,
       1},
  };
  for (const Case& c : cases) {
    DeviceOptions options = Line({Device(72, 9)});
    options.faults.lineIn = c.in;
    options.faults.lineOut = c.out;
    options.faults.refusals = c.refusals;
    StartBootloader(options);
    Feed({Wake, 0xCC});
    const Bytes frame = ProgramFrame(0x40, Filled(64, 0xA5), false);
    EXPECT_EQ(Feed(frame), c.firstAnswer) << c.name;
    if (FramePending()) DropPartialFrame();  // the line went quiet
    EXPECT_EQ(Feed(frame), c.resendAnswer) << c.name;
    EXPECT_EQ(SimulatedDevices()[0].flash[0x40], c.stored ? 0xA5 : -1) << c.name;
    const LineFaultCounts& line = LineFaultTotals();
    const int struck = line.inDropped + line.inChanged + line.inDoubled + line.outDropped +
                       line.outChanged + line.outDoubled;
    EXPECT_EQ(struck, 1) << c.name;
    EXPECT_EQ(line.strayAcks, c.strayAcks) << c.name;
  }
}

TEST_F(BootloaderTest, ALineFaultAimedAtFrame0DamagesTheFirstIdentification) {
  DeviceOptions options = Line({Device(254, 9)});
  options.faults.lineOut = {Aimed(LineFaultKind::Change, 0, 1, 0x04)};
  StartBootloader(options);
  EXPECT_EQ(Feed({Wake}), (Bytes{0x56, 0x04, 0xFE, 0x10, 0x11, 0x4B})) << "version 9 reads 4";
  EXPECT_EQ(Feed({Wake}), (Bytes{0x56, 0x09, 0xFE, 0x10, 0x11, 0x4B}));
}

// The K of frame 1 comes again while frame 2 is on the line, after as many of its bytes as asked.
TEST_F(BootloaderTest, ALateDuplicateKComesWhileTheNextFrameArrives) {
  DeviceOptions options = Line({Device(72, 9)});
  options.faults.lateAcks = {{1, 3}};
  StartBootloader(options);
  Feed({Wake, 0xCC});
  EXPECT_EQ(Feed(ProgramFrame(0x00, Filled(64, 1), false)), Ack);
  const Bytes second = ProgramFrame(0x40, Filled(64, 2), false);
  EXPECT_EQ(Feed(Bytes(second.begin(), second.begin() + 2)), Bytes{});
  EXPECT_EQ(Feed({second[2]}), Ack) << "the late K";
  EXPECT_EQ(Feed(Bytes(second.begin() + 3, second.end())), Ack) << "frame 2's own answer";
  EXPECT_EQ(Feed(ProgramFrame(0x80, Filled(64, 3), false)), Ack) << "only once";
  EXPECT_EQ(LineFaultTotals().lateAcks, 1);
  EXPECT_EQ(LineFaultTotals().strayAcks, 1);
  EXPECT_NE(SummaryJson("done").find("\"lateAcks\":1,\"lateRefusals\":0,\"strayAcks\":1"),
            std::string::npos);
}

// Random damage follows from the seed: the same seed and traffic give the same faults.
TEST_F(BootloaderTest, RandomLineFaultsRepeatWithTheirSeed) {
  auto traffic = [](uint64_t seed) {
    DeviceOptions options = Line({Device(72, 9)});
    LineFault in;
    in.kind = LineFaultKind::Change;
    in.probability = 0.01;
    LineFault out = in;
    out.kind = LineFaultKind::Double;
    out.probability = 0.2;
    options.faults.lineIn = {in};
    options.faults.lineOut = {out};
    options.faults.seed = seed;
    StartBootloader(options);
    Bytes answers = Feed({Wake, 0xCC});
    for (uint32_t block = 0; block < 40; ++block) {
      Bytes part = Feed(ProgramFrame(block * 64, Filled(64, static_cast<uint8_t>(block)), false));
      answers.insert(answers.end(), part.begin(), part.end());
    }
    return answers;
  };
  const Bytes first = traffic(5);
  EXPECT_EQ(traffic(5), first);
  EXPECT_NE(traffic(6), first);
  EXPECT_NE(std::count(first.begin(), first.end(), 'N'), 0) << "some frames came damaged";
}

// The updater sends nothing more before it has the answer, so a byte that follows a frame's end in
// the same burst is line damage. Taken as the start of the next frame, a checksum byte pushed out
// by a doubled byte would turn the resend into a rotated frame whose sum is still right.
TEST_F(BootloaderTest, BytesAfterAFramesEndInTheSameBurstAreDropped) {
  StartBootloader(Line({Device(72, 9)}));
  Feed({Wake, 0xCC});
  const Bytes frame = ProgramFrame(0x40, Filled(64, 0xA5), false);
  Bytes doubled = frame;
  doubled.insert(doubled.begin() + 10, doubled[10]);
  EXPECT_EQ(Feed(doubled), Refusal);
  EXPECT_FALSE(FramePending());
  EXPECT_EQ(Feed(frame), Ack) << "the resend is taken whole";
  EXPECT_EQ(RunTotals().discardedBytes, 1);
  EXPECT_EQ(RunTotals().violations, 0);
}

TEST_F(BootloaderTest, AChipOutsideTheTableIdentifiesButTakesNoFrames) {
  StartBootloader(Line({Device(99, 9)}));
  EXPECT_EQ(Feed({Wake}), (Bytes{0x56, 0x09, 0x63, 0x10, 0x11, 0x4B}));
  EXPECT_EQ(Feed(ProgramFrame(0x00, Filled(4, 1), false)), Bytes{});
}

}  // namespace
