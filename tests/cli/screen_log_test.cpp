// The CLI's lines: counting runs cut to first and last, progress in steps, a live line on a
// terminal.
#include "cli/screen_log.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class ScreenLog : public ::testing::Test {
 protected:
  void SetUp() override { StartScreenLog(out, false); }
  void TearDown() override { ResetScreenLog(); }
  std::string Finished() {
    FinishScreenLog();
    return out.str();
  }
  std::ostringstream out;
};

TEST_F(ScreenLog, CountingTextsShowTheirFirstAndLastLine) {
  for (int i = 0; i < 38; ++i) LogText("message", "Try " + std::to_string(i));
  LogText("device", "Found 18F26k80");
  for (int address : {0, 64, 128, 4032}) {
    char text[32];
    std::snprintf(text, sizeof text, "Program %05d (%05x)", address, address);
    LogText("message", text);
  }
  LogText("message", "Fix Program");
  LogText("message", "Program EEP 0");
  LogText("message", "Program EEP 1");
  EXPECT_EQ(Finished(),
            "message: Try 0\n"
            "message: Try 37\n"
            "device: Found 18F26k80\n"
            "message: Program 00000 (00000)\n"
            "message: Program 04032 (00fc0)\n"
            "message: Fix Program\n"
            "message: Program EEP 0\n"
            "message: Program EEP 1\n");
}

TEST_F(ScreenLog, RepeatsAreDroppedUntilThePlaceWentEmpty) {
  LogText("message", "Search Device");
  LogText("message", "Search Device");
  LogText("device", " ");
  LogText("status", " User Abort !! ");
  ForgetPlace("status");
  LogText("status", " User Abort !! ");
  LogText("release", "rel\x1b[2J\n");
  EXPECT_EQ(Finished(),
            "message: Search Device\n"
            "status:  User Abort !! \n"
            "status:  User Abort !! \n"
            "release: rel?[2J?\n");
}

TEST_F(ScreenLog, ProgressLinesOnlyWhenTheStepChanges) {
  LogText("message", "Try 0");
  LogText("message", "Try 1");
  for (int percent : {0, 10, 30, 49, 99, 100, 0}) LogProgress(percent);
  EXPECT_EQ(Finished(),
            "message: Try 0\n"
            "message: Try 1\n"
            "progress 0%\n"
            "progress 25%\n"
            "progress 75%\n"
            "progress 100%\n"
            "progress 0%\n");
}

TEST_F(ScreenLog, OnATerminalProgressIsALiveLineThatLinesPassUnder) {
  std::ostringstream terminal;
  StartScreenLog(terminal, true);
  LogProgress(50);
  LogText("message", "Program 00000 (00000)");
  LogText("message", "Program 00064 (00040)");
  FinishScreenLog();
  EXPECT_EQ(terminal.str(),
            "\r\033[K[##########----------] 50%  "
            "\r\033[Kmessage: Program 00000 (00000)\n"
            "\r\033[K[##########----------] 50%  Program 00000 (00000)"
            "\r\033[K[##########----------] 50%  Program 00064 (00040)"
            "\r\033[Kmessage: Program 00064 (00040)\n"
            "\r\033[K[##########----------] 50%  Program 00064 (00040)"
            "\r\033[K");
}

// The live line names the frame on the line and the bytes the device took, and stays within a
// terminal's 80 columns so that the carriage return reaches its start; pipes never see it.
TEST_F(ScreenLog, TheLiveLineShowsBytesAndFrameOnATerminalOnly) {
  LogProgress(50);
  LogFrame("frame 0x001F00", 8192, 34500);
  EXPECT_EQ(Finished(), "progress 50%\n");

  std::ostringstream terminal;
  StartScreenLog(terminal, true);
  LogProgress(25);
  LogFrame("frame 0x001F00", 8192, 34500);
  LogText("status", " Programming... and a text long enough to reach past the last column ");
  FinishScreenLog();
  const std::string live = "[#####---------------] 25%  8192/34500 bytes  frame 0x001F00  ";
  const std::string text = " Programming... and a text long enough to reach past the last column ";
  EXPECT_EQ(terminal.str(),
            "\r\033[K[#####---------------] 25%  "
            "\r\033[K" +
                live + "\r\033[Kstatus: " + text +
                "\n"
                "\r\033[K" +
                live + text.substr(0, 79 - live.size()) + "\r\033[K");
}

// A reader that takes `room` characters and then goes away: every later write fails and is
// counted.
class ClosingReader : public std::streambuf {
 public:
  explicit ClosingReader(size_t room) : room(room) {}
  std::string received;
  int failedWrites = 0;

 protected:
  int_type overflow(int_type c) override {
    if (received.size() >= room) {
      ++failedWrites;
      return traits_type::eof();
    }
    received += traits_type::to_char_type(c);
    return c;
  }

 private:
  size_t room;
};

// Whether the stream reports the failure or throws it, the log stops at the first failed write
// and never throws into the run.
TEST(ScreenLogOutput, AFailedWriteLosesTheRestOfTheTextsQuietly) {
  for (bool throws : {false, true}) {
    ClosingReader reader(20);
    std::ostream out(&reader);
    if (throws) out.exceptions(std::ios::badbit);
    StartScreenLog(out, false);
    EXPECT_NO_THROW({
      LogText("title", "Updater");
      LogText("message", "Try 0");
      LogText("message", "Try 1");
      LogProgress(50);
      LogText("status", " Program Ok ");
      FinishScreenLog();
    }) << "throws "
       << throws;
    EXPECT_EQ(reader.received, "title: Updater\nmessa") << "throws " << throws;
    EXPECT_EQ(reader.failedWrites, 1) << "throws " << throws;
    ResetScreenLog();
  }
}

TEST(TextShape, NumbersDecimalOrHexBecomeOneMark) {
  const std::pair<const char*, const char*> cases[] = {
      {"Try 12", "Try #"},
      {"Program 02560 (00a00)", "Program # (#)"},
      {"Program EEP 7", "Program EEP #"},
      {"Fix Program", "Fix Program"},
      {" Program Ok ", " Program Ok "},
  };
  for (const auto& [text, shape] : cases) EXPECT_EQ(TextShape(text), shape) << text;
}

}  // namespace
