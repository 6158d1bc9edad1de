// A device's record as a JSON line: every text a device or an operator can put in it stays one
// valid JSON string on one line.
#include "cli/run_record.h"

#include <gtest/gtest.h>

#include "app/json_text.h"

namespace {

TEST(RunRecord, TextsBecomeJsonStringsWhateverTheyHold) {
  struct Case {
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"Program Ok", "\"Program Ok\""},
      {" not Response ", "\" not Response \""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
      {"line\nfeed\ttab\r", "\"line\\u000afeed\\u0009tab\\u000d\""},
      {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
      {"R\xE9l \x7F\xFF", "\"R\\u00e9l \\u007f\\u00ff\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonText(c.text), c.json) << c.json;
}

TEST(RunRecord, ARecordIsOneLineWithEveryField) {
  DeviceRecord record;
  record.time = "2026-03-01T08:15:02Z";
  record.host = "line-4";
  record.port = "COM3";
  record.device = "/dev/ttyUSB2";
  record.build = "KST CB 02.07.01.05";
  record.buildDate = "Jul 19 2021";
  record.chipCode = 72;
  record.chip = "18F26k80";
  record.printIndex = 5;
  record.board = "CAN-NODE";
  record.preparationCode = 0x84;
  record.bootloaderVersion = 9;
  record.versionSeen = true;
  record.release = "rel\n2";
  record.imageColumn = 9;
  record.programBytes = 10369;
  record.eepromBytes = 1024;
  record.resends = 2;
  record.seconds = 2.0625;
  record.outcome = -1;
  record.outcomeText = " not Response ";
  record.adapterVendorId = "0403";
  record.adapterProductId = "6001";
  record.adapterSerial = "A5\"0";
  record.baud = 115200;
  record.programBytesPerSecond = 9876.4;
  record.eepromBytesPerSecond = 480.25;
  record.wireShare = 0.9714;
  record.medianAnswerMs = 16.126;
  record.answers = 1188;
  EXPECT_EQ(RecordLine(record),
            "{\"time\":\"2026-03-01T08:15:02Z\",\"host\":\"line-4\",\"port\":\"COM3\","
            "\"device\":\"/dev/ttyUSB2\",\"build\":\"KST CB 02.07.01.05\","
            "\"buildDate\":\"Jul 19 2021\",\"chipCode\":72,\"chip\":\"18F26k80\","
            "\"printIndex\":5,\"board\":\"CAN-NODE\",\"preparationCode\":132,"
            "\"bootloaderVersion\":9,\"versionSeen\":true,\"release\":\"rel\\u000a2\","
            "\"imageColumn\":9,\"programBytes\":10369,\"eepromBytes\":1024,\"resends\":2,"
            "\"seconds\":2.062,\"outcome\":-1,\"outcomeText\":\" not Response \","
            "\"adapterVendorId\":\"0403\",\"adapterProductId\":\"6001\","
            "\"adapterSerial\":\"A5\\\"0\",\"baud\":115200,\"programBytesPerSecond\":9876,"
            "\"eepromBytesPerSecond\":480,\"wireShare\":0.971,\"medianAnswerMs\":16.13,"
            "\"answers\":1188}\n");
}

TEST(RunRecord, TheTimeIsUtcInIsoForm) {
  const std::string time = UtcTimeText();
  ASSERT_EQ(time.size(), 20u) << time;
  EXPECT_EQ(time[4], '-');
  EXPECT_EQ(time[10], 'T');
  EXPECT_EQ(time.back(), 'Z');
}

}  // namespace
