// kestrel-records: its options, and the program answering "which devices got image X" and
// "the yield per station today" from a local database, in text, CSV and JSON.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "records/local_store.h"
#include "records/tool_options.h"
#include "sample_attempts.h"

namespace records {
namespace {

namespace fs = std::filesystem;

TEST(ToolOptions, ReadTheFiltersAndRefuseBadValues) {
  Instant today{};
  ParseUtc("2026-03-01T10:30:00Z", today);
  struct Case {
    std::vector<std::string> arguments;
    bool reads;
  };
  for (const Case& c : std::vector<Case>{
           {{}, true},
           {{"yield", "--today", "--station", "line-2"}, true},
           {{"list", "--sha", "9F86D0", "--outcome", "failed", "--format", "csv"}, true},
           {{"--from", "2026-03-01", "--to", "2026-03-02T00:00:00Z", "--limit", "5"}, true},
           {{"--outcome", "-7", "--db", "x.db", "--port", "COM3", "--build", "KST"}, true},
           {{"send", "--db-server", "host=db1", "--wait", "5"}, true},
           {{"send"}, false},
           {{"--sha", "xyz"}, false},
           {{"--from", "yesterday"}, false},
           {{"--outcome", "maybe"}, false},
           {{"--limit", "0"}, false},
           {{"--format", "xml"}, false},
           {{"--station"}, false},
           {{"list", "yield"}, false},
           {{"--password", "x"}, false},
       }) {
    ToolOptions options;
    std::string error;
    EXPECT_EQ(ParseToolOptions(c.arguments, today, options, error), c.reads)
        << testing::PrintToString(c.arguments) << " " << error;
  }
  ToolOptions options;
  std::string error;
  ASSERT_TRUE(ParseToolOptions({"yield", "--today", "--sha", "9F86D0", "--outcome", "-7"}, today,
                               options, error));
  EXPECT_EQ(options.command, ToolCommand::Yield);
  EXPECT_EQ(UtcText(*options.filter.from), "2026-03-01T00:00:00.000Z");
  EXPECT_EQ(options.filter.imageSha256, "9f86d0");
  EXPECT_EQ(options.filter.outcome, OutcomeFilter::Code);
  EXPECT_EQ(options.filter.outcomeCode, -7);
}

class ToolRun : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kestrel-tool-" + NewAttemptId());
    fs::create_directories(folder_);
    std::string error;
    auto store = LocalStore::Open(Db(), error);
    ASSERT_TRUE(store) << error;
    // line-1: three written, one failed; line-2: one written with another image.
    for (int i = 0; i < 4; ++i) store->Record(StationAttempt("line-1", "COM1", i != 2));
    Attempt other = StationAttempt("line-2", "COM2", true);
    other.imageSha256 = "0123456789abcdef" + std::string(48, '0');
    store->Record(other);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Db() const { return (folder_ / "records.db").string(); }
  // The program's output and exit status.
  std::pair<std::string, int> Run(const std::string& arguments) {
    FILE* pipe =
        popen((std::string(KESTREL_RECORDS_TOOL) + " " + arguments + " 2>&1").c_str(), "r");
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    return {output, WEXITSTATUS(status)};
  }

  fs::path folder_;
};

TEST_F(ToolRun, TellsWhichDevicesGotAnImage) {
  const auto [text, status] = Run("--db " + Db() + " --sha 0123456789");
  EXPECT_EQ(status, 0);
  EXPECT_NE(text.find("line-2"), std::string::npos) << text;
  EXPECT_EQ(text.find("line-1"), std::string::npos) << text;
  const auto [csv, csvStatus] = Run("--db " + Db() + " --sha 9f86d0 --format csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5) << csv;  // the headings and four rows
  EXPECT_EQ(csv.rfind("id,start,end,station,", 0), 0u) << csv;
}

TEST_F(ToolRun, TellsTheYieldPerStationToday) {
  const auto [text, status] = Run("yield --today --db " + Db());
  EXPECT_EQ(status, 0);
  EXPECT_NE(text.find("line-1   4         3        1       75"), std::string::npos) << text;
  EXPECT_NE(text.find("line-2   1         1        0       100"), std::string::npos) << text;
  const auto [json, jsonStatus] = Run("yield --today --format json --station line-1 --db " + Db());
  EXPECT_NE(
      json.find("\"station\":\"line-1\",\"attempts\":4,\"written\":3,\"failed\":1,\"yield\":75}"),
      std::string::npos)
      << json;
}

TEST_F(ToolRun, SaysWhatItCannotDo) {
  struct Case {
    std::string arguments;
    int status;
    const char* says;
  };
  for (const Case& c : std::vector<Case>{
           {"--db " + (folder_ / "none.db").string(), 1, "no records database"},
           {"--db-server 'host=db1 password=x'", 2, "PGPASSWORD"},
           {"--bogus", 2, "unknown argument"},
           {"--help", 0, "--db-server URL"},
       }) {
    const auto [output, status] = Run(c.arguments);
    EXPECT_EQ(status, c.status) << c.arguments;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace records
