// The station's parts that need no device: a port's state machine, the shift's counters, the
// dashboard's rows, the record's station fields, the watch filter and the run's machine lines.
#include <gtest/gtest.h>

#include <regex>

#include "cli/dashboard.h"
#include "cli/sha256.h"
#include "cli/station_child.h"
#include "cli/station_port.h"
#include "cli/station_record.h"
#include "cli/station_shift.h"
#include "cli/station_watch.h"

namespace {

using Clock = StationPort::Clock;

StationPort PresentPort() {
  StationPort port("COM3", "");
  port.Appeared("0403:6001 A5");
  return port;
}

TEST(StationPort, APassedUnitIsNotWrittenAgainUntilItGoesOrTheKey) {
  StationPort port = PresentPort();
  const Clock::time_point now = Clock::now();
  ASSERT_TRUE(port.WantsAttempt(now));
  port.AttemptStarted();
  EXPECT_FALSE(port.WantsAttempt(now));
  port.DeviceFound("24HJ64, MOTOR-2");
  port.Progress(40, 400, 1000);
  EXPECT_EQ(port.View().state, PortState::Writing);
  EXPECT_EQ(port.Ended(AttemptEnd::Passed, RunCode::Written, "Program Ok", now),
            AttemptEnd::Passed);
  EXPECT_EQ(port.View().state, PortState::Passed);
  EXPECT_FALSE(port.WantsAttempt(now + std::chrono::hours(1)));
  port.NextUnit();
  EXPECT_TRUE(port.WantsAttempt(now));

  port.AttemptStarted();
  port.DeviceFound("24HJ64, MOTOR-2");
  port.Ended(AttemptEnd::Failed, RunCode::NoResponse, "not Response", now);
  EXPECT_EQ(port.View().state, PortState::Failed);
  EXPECT_NE(port.View().hint.find("cable"), std::string::npos);
  EXPECT_FALSE(port.WantsAttempt(now));
  EXPECT_FALSE(port.Vanished());  // no attempt runs
  EXPECT_FALSE(port.WantsAttempt(now));
  port.Appeared("");
  EXPECT_EQ(port.View().state, PortState::Waiting);
  EXPECT_EQ(port.View().identity, "0403:6001 A5");
  EXPECT_TRUE(port.WantsAttempt(now));
}

TEST(StationPort, SearchesThatFindNothingKeepWaitingAndAnUnusablePortWaitsASecond) {
  StationPort port = PresentPort();
  const Clock::time_point now = Clock::now();
  port.AttemptStarted();
  EXPECT_EQ(port.Ended(AttemptEnd::NoDevice, RunCode::DeviceNotFound, "", now),
            AttemptEnd::NoDevice);
  EXPECT_EQ(port.View().state, PortState::Waiting);
  EXPECT_TRUE(port.WantsAttempt(now));
  port.AttemptStarted();
  port.Ended(AttemptEnd::PortUnusable, RunCode::PortNotUsable, "", now);
  EXPECT_FALSE(port.WantsAttempt(now));
  EXPECT_TRUE(port.WantsAttempt(now + std::chrono::milliseconds(1001)));
}

TEST(StationPort, AUnitWhosePortGoesDuringItsWriteIsGone) {
  StationPort port = PresentPort();
  const Clock::time_point now = Clock::now();
  port.AttemptStarted();
  port.DeviceFound("18F26k80, CAN-NODE");
  EXPECT_TRUE(port.Vanished());
  EXPECT_EQ(port.View().state, PortState::Gone);
  EXPECT_EQ(port.Ended(AttemptEnd::Stopped, RunCode::UserAbort, "User Abort !!", now),
            AttemptEnd::Gone);
  EXPECT_EQ(port.View().state, PortState::Gone);
  EXPECT_FALSE(port.WantsAttempt(now));
  port.Appeared("");
  EXPECT_TRUE(port.WantsAttempt(now));

  // A search cut short by its port going away found nothing.
  port.AttemptStarted();
  port.Vanished();
  EXPECT_EQ(port.Ended(AttemptEnd::Stopped, RunCode::UserAbort, "", now), AttemptEnd::NoDevice);
}

TEST(ShiftCounters, YieldAndUnitsPerHour) {
  const Clock::time_point start = Clock::now();
  ShiftCounters shift(start);
  for (AttemptEnd end : {AttemptEnd::Passed, AttemptEnd::Passed, AttemptEnd::Passed,
                         AttemptEnd::Failed, AttemptEnd::NoDevice, AttemptEnd::PortUnusable}) {
    shift.Count(end);
  }
  const ShiftFigures f = shift.Figures(start + std::chrono::minutes(30));
  EXPECT_EQ(f.passed, 3);
  EXPECT_EQ(f.failed, 1);
  EXPECT_DOUBLE_EQ(f.yield, 0.75);
  EXPECT_DOUBLE_EQ(f.unitsPerHour, 8);
  EXPECT_EQ(ShiftText(f), "passed 3  failed 1  yield 75.0%  units/h 8");
  EXPECT_EQ(shift.Figures(start + std::chrono::seconds(10)).unitsPerHour, 0);
}

std::string Plain(const std::string& screen) {
  return std::regex_replace(screen, std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");
}

TEST(Dashboard, OneRowPerPortInWordsAndColourWithTheHintOfAFailure) {
  DashboardFrame frame{"line-3", "Updater 2.7", "08:15:02", {5, 1, 5.0 / 6, 120}, {}, false};
  PortView writing{"COM1", "", PortState::Writing, "24HJ64, MOTOR-2", "", "", 50, 500, 1000, true};
  PortView failed{
      "COM2", "",  PortState::Failed, "18F26k80, CAN-NODE", "not Response", "check the cable", 0, 0,
      0,      true};
  PortView waiting{"COM3", "", PortState::Waiting, "", "", "", 0, 0, 0, true};
  frame.ports = {writing, failed, waiting};
  const std::string screen = DashboardScreen(frame, 100, 30);
  EXPECT_EQ(screen.rfind("\x1b[H", 0), 0u);
  EXPECT_NE(screen.find("\x1b[1;97;41m FAIL"), std::string::npos);     // red
  EXPECT_NE(screen.find("\x1b[1;30;43m writing"), std::string::npos);  // yellow
  const std::string text = Plain(screen);
  EXPECT_NE(text.find("passed 5  failed 1  yield 83.3%  units/h 120"), std::string::npos);
  EXPECT_NE(text.find(" 1  COM1      writing  24HJ64, MOTOR-2            [##########..........]  "
                      "50%  500/1000 bytes"),
            std::string::npos);
  EXPECT_NE(text.find(" 2  COM2      FAIL     18F26k80, CAN-NODE         not Response"),
            std::string::npos);
  EXPECT_NE(text.find("> check the cable"), std::string::npos);
  EXPECT_NE(text.find(" 3  COM3      waiting"), std::string::npos);

  // Lines never run past the width, and ports that do not fit are counted.
  const std::string narrow = Plain(DashboardScreen(frame, 30, 8));
  for (size_t start = 0, end; (end = narrow.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    EXPECT_LE(end - start, 30u) << narrow.substr(start, end - start);
  }
  EXPECT_NE(narrow.find("more ports below"), std::string::npos);
}

TEST(Dashboard, KeysAndEventLines) {
  EXPECT_EQ(PortKey(0), '1');
  EXPECT_EQ(PortKey(9), 'b');
  for (size_t i = 0; PortKey(i); ++i) {
    EXPECT_NE(PortKey(i), 'a');
    EXPECT_NE(PortKey(i), 'q');
    EXPECT_EQ(PortOfKey(PortKey(i)), static_cast<int>(i));
  }
  EXPECT_EQ(PortOfKey('a'), -1);
  PortView passed{
      "COM4", "0403:6001 A5", PortState::Passed, "24HJ64, MOTOR-2", "Program Ok", "", 100, 0, 0,
      true};
  EXPECT_EQ(EventLine("08:00:00", passed, {1, 0, 1, 0}),
            "08:00:00 COM4 PASS [0403:6001 A5] 24HJ64, MOTOR-2: Program Ok (passed 1  failed 0  "
            "yield 100.0%  units/h 0)\n");
  PortView odd{"COM5\x1b[2J", "", PortState::Writing, "chip\n7", "", "", 0, 0, 0, true};
  EXPECT_EQ(EventLine("t", odd, {}), "t COM5 [2J writing chip 7\n");
}

TEST(StationRecord, TheStationsFieldsEndTheDevicesRecord) {
  const StationFields fields{
      "line-3", "COM2", "0403:6001 A5", AttemptEnd::Gone, {4, 2, 4.0 / 6, 30}};
  EXPECT_EQ(StationRecordLine("{\"port\":\"COM2\",\"outcome\":-1}\n", fields),
            "{\"port\":\"COM2\",\"outcome\":-1,\"station\":\"line-3\",\"stationPort\":\"COM2\","
            "\"portIdentity\":\"0403:6001 A5\",\"attempt\":\"gone\",\"shiftPassed\":4,"
            "\"shiftFailed\":2,\"shiftYield\":0.6667,\"unitsPerHour\":30.0}\n");
  EXPECT_EQ(StationRecordLine("garbage", fields).rfind("{\"station\":\"line-3\"", 0), 0u);
}

TEST(StationWatch, GivenPortsAndTheFilter) {
  std::vector<SerialPortEntry> present{{"", "COM1", {}},
                                       {"", "COM33", {"0403", "6001", "A5", "ftdi_sio", ""}},
                                       {"", "COM34", {"10c4", "ea60", "B7", "cp210x", ""}}};
  EXPECT_TRUE(WatchTakes("", present[0]));
  EXPECT_TRUE(WatchTakes("usb:0403:6001", present[1]));
  EXPECT_FALSE(WatchTakes("usb:0403:6001", present[2]));
  EXPECT_FALSE(WatchTakes("usb:0403:6001", present[0]));
  EXPECT_TRUE(WatchTakes("com3?", present[2]));
  EXPECT_FALSE(WatchTakes("COM3?", present[0]));

  const std::vector<ServedPort> served = ServedPorts({"usb:B7", "COM9"}, true, "COM*", present);
  ASSERT_EQ(served.size(), 4u);
  EXPECT_EQ(served[0].text, "usb:B7");
  EXPECT_TRUE(served[0].present);
  EXPECT_EQ(served[0].identity, "10c4:ea60 B7");
  EXPECT_FALSE(served[1].present);  // COM9 is not there
  EXPECT_EQ(served[2].text, "COM1");
  EXPECT_EQ(served[3].text, "COM33");  // COM34 is served as usb:B7
  EXPECT_EQ(ServedPorts({"COM1"}, false, "", present).size(), 1u);
}

TEST(StationChild, MachineLinesReadBack) {
  StationLine line;
  ASSERT_TRUE(ReadStationLine("kestrel-station\tprogress\t42\t420\t1000", line));
  EXPECT_EQ(line.kind, StationLineKind::Progress);
  EXPECT_EQ(line.percent, 42);
  EXPECT_EQ(line.total, 1000);
  ASSERT_TRUE(ReadStationLine("kestrel-station\tend\t-1\t0\tnot Response", line));
  EXPECT_EQ(line.code, RunCode::NoResponse);
  EXPECT_FALSE(line.succeeded);
  EXPECT_EQ(line.text, "not Response");
  for (const char* bad : {"status: Program Ok", "kestrel-station\tprogress\tx\t1\t2",
                          "kestrel-station\tend\t0\t1", "kestrel-station\tother\tx", ""}) {
    EXPECT_FALSE(ReadStationLine(bad, line)) << bad;
  }
}

TEST(Sha256, KnownChecksums) {
  const auto sum = [](const std::string& text) {
    Sha256 sha;
    sha.Add(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return sha.Hex();
  };
  EXPECT_EQ(sum(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sum("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sum("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
