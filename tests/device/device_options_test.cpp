// The command line of kestrel-device: devices from options and --device keys, faults, the link,
// and the arguments it refuses.
#include "device/device_options.h"

#include <gtest/gtest.h>

#include "device/run_output.h"

namespace {

TEST(DeviceOptions, OptionsGiveOneDeviceAndTheDefaultsOfListedOnes) {
  DeviceOptions options;
  std::string error;
  ASSERT_TRUE(ParseDeviceOptions({"--chip", "254", "--version", "9", "--print", "16", "--prep",
                                  "0x11", "--release", "FW 1", "--skip-start", "0x1000"},
                                 options, error))
      << error;
  ASSERT_EQ(options.devices.size(), 1u);
  const DeviceProfile& device = options.devices[0];
  EXPECT_EQ(device.chipCode, 254);
  EXPECT_EQ(device.version, 9);
  EXPECT_EQ(device.printIndex, 16);
  EXPECT_EQ(device.preparationCode, 0x11);
  EXPECT_TRUE(device.release.present);
  EXPECT_EQ(device.release.text, "FW 1");
  EXPECT_EQ(device.release.skipStart, 0x1000);

  DeviceOptions line;
  ASSERT_TRUE(ParseDeviceOptions({"--version", "9", "--device", "chip=254,print=16,answer-again",
                                  "--device", "chip=72,print=5,prep=0x84,old"},
                                 line, error))
      << error;
  ASSERT_EQ(line.devices.size(), 2u);
  EXPECT_EQ(line.devices[0].version, 9);
  EXPECT_TRUE(line.devices[0].answerAgain);
  EXPECT_FALSE(line.devices[0].oldBootloader);
  EXPECT_EQ(line.devices[1].chipCode, 72);
  EXPECT_EQ(line.devices[1].version, 9);
  EXPECT_EQ(line.devices[1].preparationCode, 0x84);
  EXPECT_TRUE(line.devices[1].oldBootloader);
  EXPECT_FALSE(line.devices[1].answerAgain);
}

TEST(DeviceOptions, FaultsLineAndOutputs) {
  DeviceOptions options;
  std::string error;
  ASSERT_TRUE(ParseDeviceOptions(
      {"--chip",      "72",          "--refuse",  "3",      "--refuse",       "5x4",
       "--silent",    "7",           "--noise",   "12",     "--vanish-after", "9",
       "--pace",      "115200",      "--com",     "3",      "--key",          "0x5A",
       "--flash-out", "f.hex",       "--summary", "s.json", "--stay",         "--idle-timeout",
       "30",          "--wake-byte", "0xC6"},
      options, error))
      << error;
  ASSERT_EQ(options.faults.refusals.size(), 2u);
  EXPECT_EQ(options.faults.refusals[0].frame, 3);
  EXPECT_EQ(options.faults.refusals[0].times, 1);
  EXPECT_EQ(options.faults.refusals[1].frame, 5);
  EXPECT_EQ(options.faults.refusals[1].times, 4);
  EXPECT_EQ(options.faults.silentFrames, std::vector<int>{7});
  EXPECT_EQ(options.faults.noiseBytes, 12);
  EXPECT_EQ(options.faults.vanishAfter, 9);
  EXPECT_EQ(options.paceBaud, 115200u);
  EXPECT_EQ(options.linkIndex, 2);
  EXPECT_EQ(options.scrambleConstant, 0x5A);
  EXPECT_EQ(options.flashOut, "f.hex");
  EXPECT_EQ(options.summaryOut, "s.json");
  EXPECT_TRUE(options.stay);
  EXPECT_EQ(options.idleTimeoutSeconds, 30);
  EXPECT_EQ(options.answeredWakeByte, 0xC6);

  DeviceOptions linked;
  ASSERT_TRUE(ParseDeviceOptions({"--chip", "1", "--link", "com257"}, linked, error));
  EXPECT_EQ(linked.linkIndex, 256);
}

TEST(DeviceOptions, LineFaultsAimedOrRandom) {
  DeviceOptions options;
  std::string error;
  ASSERT_TRUE(ParseDeviceOptions(
      {"--chip", "72", "--line-in", "change@3,byte=2,value=0x4B", "--line-out", "drop%0.25",
       "--line-out", "double@0", "--late-ack", "5:9", "--late-ack", "7", "--seed", "42"},
      options, error))
      << error;
  ASSERT_EQ(options.faults.lineIn.size(), 1u);
  const LineFault& in = options.faults.lineIn[0];
  EXPECT_EQ(in.kind, LineFaultKind::Change);
  EXPECT_EQ(in.frame, 3);
  EXPECT_EQ(in.byte, 2);
  EXPECT_EQ(in.value, 0x4B);
  ASSERT_EQ(options.faults.lineOut.size(), 2u);
  EXPECT_EQ(options.faults.lineOut[0].kind, LineFaultKind::Drop);
  EXPECT_EQ(options.faults.lineOut[0].frame, -1);
  EXPECT_DOUBLE_EQ(options.faults.lineOut[0].probability, 0.25);
  EXPECT_EQ(options.faults.lineOut[0].byte, -1);
  EXPECT_EQ(options.faults.lineOut[0].value, std::nullopt);
  EXPECT_EQ(options.faults.lineOut[1].kind, LineFaultKind::Double);
  EXPECT_EQ(options.faults.lineOut[1].frame, 0) << "the first identification";
  ASSERT_EQ(options.faults.lateAcks.size(), 2u);
  EXPECT_EQ(options.faults.lateAcks[0].frame, 5);
  EXPECT_EQ(options.faults.lateAcks[0].afterBytes, 9);
  EXPECT_EQ(options.faults.lateAcks[1].afterBytes, 1);
  EXPECT_EQ(options.faults.seed, 42u);
}

// Times are milliseconds with decimals, kept as whole microseconds.
TEST(DeviceOptions, FlashRuleTimesAndLateAnswers) {
  using std::chrono::microseconds;
  DeviceOptions defaults;
  std::string error;
  ASSERT_TRUE(ParseDeviceOptions({"--chip", "254"}, defaults, error));
  EXPECT_EQ(defaults.eraseRule, EraseRule::AtUnitStart);
  EXPECT_EQ(defaults.flashTimes.erase, std::nullopt) << "the chip's typical time";

  DeviceOptions options;
  ASSERT_TRUE(ParseDeviceOptions(
      {"--chip", "254", "--erase-on", "touch", "--erase-time", "30", "--write-time", "0.25",
       "--eeprom-time", "0", "--late-n", "12:0.1", "--late-n", "40:23.5", "--late-ack", "7:18ms"},
      options, error))
      << error;
  EXPECT_EQ(options.eraseRule, EraseRule::OnFirstTouch);
  EXPECT_EQ(options.flashTimes.erase, microseconds(30000));
  EXPECT_EQ(options.flashTimes.write, microseconds(250));
  EXPECT_EQ(options.flashTimes.eepromByte, microseconds(0));
  ASSERT_EQ(options.faults.lateRefusals.size(), 2u);
  EXPECT_EQ(options.faults.lateRefusals[0].frame, 12);
  EXPECT_EQ(options.faults.lateRefusals[0].delay, microseconds(100));
  EXPECT_EQ(options.faults.lateRefusals[1].delay, microseconds(23500));
  ASSERT_EQ(options.faults.lateAcks.size(), 1u);
  EXPECT_EQ(options.faults.lateAcks[0].frame, 7);
  EXPECT_EQ(options.faults.lateAcks[0].afterBytes, 0) << "timed, not counted in bytes";
  EXPECT_EQ(options.faults.lateAcks[0].afterTime, microseconds(18000));
}

TEST(DeviceOptions, RefusesArgumentsThatMakeNoSense) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--version", "9"},
      {"--chip", "256"},
      {"--chip", "0x"},
      {"--chip", "12a"},
      {"--chip"},
      {"--chip", "254", "--bogus"},
      {"--device", "chip=254,colour=3"},
      {"--device", "chip"},
      {"--chip", "254", "--old=2"},
      {"--chip", "254", "--refuse", "0"},
      {"--chip", "254", "--refuse", "3x"},
      {"--chip", "254", "--link", "LPT1"},
      {"--chip", "254", "--com", "0"},
      {"--chip", "254", "--release", "a text that is longer than 24"},
      {"--chip", "254", "--pace", "-5"},
      {"--chip", "254", "--line-in", "change@0"},
      {"--chip", "254", "--line-in", "zap@3"},
      {"--chip", "254", "--line-in", "change"},
      {"--chip", "254", "--line-out", "drop%1.5"},
      {"--chip", "254", "--line-out", "drop%0"},
      {"--chip", "254", "--line-in", "change@3,byte=x"},
      {"--chip", "254", "--line-in", "change@3,value=256"},
      {"--chip", "254", "--line-in", "change@3,colour=1"},
      {"--chip", "254", "--late-ack", "0"},
      {"--chip", "254", "--late-ack", "3:"},
      {"--chip", "254", "--late-ack", "3:0ms"},
      {"--chip", "254", "--late-ack", "3:xms"},
      {"--chip", "254", "--late-n", "3"},
      {"--chip", "254", "--late-n", "0:5"},
      {"--chip", "254", "--late-n", "3:-1"},
      {"--chip", "254", "--late-n", "3:5ms"},
      {"--chip", "254", "--erase-on", "page"},
      {"--chip", "254", "--erase-time", "1001"},
      {"--chip", "254", "--write-time", "-0.5"},
      {"--chip", "254", "--eeprom-time", "fast"},
      {"--chip", "254", "--seed", "x"},
      {"--chip", "254", "--wake-byte", "0xCC"},
  };
  for (const std::vector<std::string>& args : cases) {
    DeviceOptions options;
    std::string error;
    EXPECT_FALSE(ParseDeviceOptions(args, options, error)) << ::testing::PrintToString(args);
    EXPECT_FALSE(error.empty());
  }
}

TEST(DeviceOptions, TheAdaptersLatencyTimerTakesOneTo255Ms) {
  for (const auto& [text, valid] : std::vector<std::pair<std::string, bool>>{
           {"1", true}, {"255", true}, {"0", false}, {"256", false}, {"16ms", false}}) {
    DeviceOptions options;
    std::string error;
    EXPECT_EQ(ParseDeviceOptions({"--chip", "254", "--adapter-latency", text}, options, error),
              valid)
        << text;
    if (valid) {
      EXPECT_EQ(std::to_string(options.adapterLatencyMs), text);
    }
  }
}

TEST(DeviceOptions, EachDeviceOfALineGetsItsOwnOutputFile) {
  EXPECT_EQ(DeviceOutputPath("out/flash.hex", 1, 1), "out/flash.hex");
  EXPECT_EQ(DeviceOutputPath("out/flash.hex", 2, 3), "out/flash-2.hex");
  EXPECT_EQ(DeviceOutputPath("flash", 1, 2), "flash-1");
}

}  // namespace
