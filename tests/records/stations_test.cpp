// Four stations write attempts at once to their own local stores and one server, while stations
// are killed (SIGKILL) at random moments and the server is shut down as in a crash and started
// again. In the end no row reported written is lost, none is stored twice, and the server holds
// exactly the rows of the four local stores.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "records/local_store.h"
#include "server_fixture.h"
#include "tests/e2e/processes.h"

namespace records {
namespace {

namespace fs = std::filesystem;

// The attempts reported written before the test ends: KESTREL_RECORDS_ATTEMPTS (the load
// is 10000), else 1000, which keeps the test within a few seconds.
size_t AttemptsWanted() {
  const char* wanted = std::getenv("KESTREL_RECORDS_ATTEMPTS");
  return wanted ? size_t(std::max(1, std::atoi(wanted))) : 1000;
}

std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (line.size() == 36) lines.insert(line);
  }
  return lines;
}

std::set<std::string> Column(const Table& table) {
  std::set<std::string> values;
  for (const auto& row : table.rows) values.insert(row.at(0));
  return values;
}

TEST(Stations, KillsAndAServerCrashLoseNoRowAndDoubleNone) {
  const std::string base = ServerConnection();
  if (base.empty()) {
    GTEST_SKIP() << "no PostgreSQL server: PostgreSQL is not installed (scripts/setup installs it)";
  }
  const std::string server = FreshSchemaConnection("t_stations");
  const fs::path folder =
      fs::temp_directory_path() / ("kestrel-stations-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const int stations = 4;
  const size_t wanted = AttemptsWanted();
  const int perRun = int(wanted / 10 + 1);
  std::mt19937 random(2028);
  std::vector<std::set<std::string>> reported(stations);
  int kills = 0, restarts = 0, round = 0;
  size_t told = 0;
  const auto db = [&](int s) {
    return (folder / ("station" + std::to_string(s) + ".db")).string();
  };
  const auto name = [&](int s) { return "station-" + std::to_string(s); };
  // Rounds of four stations at once, at least three, until enough attempts were reported.
  for (; round < 3 || told < wanted; ++round) {
    std::vector<pid_t> pids;
    std::vector<std::string> outputs;
    for (int s = 0; s < stations; ++s) {
      outputs.push_back(
          (folder / ("out" + std::to_string(round) + "-" + std::to_string(s))).string());
      pids.push_back(
          Spawn({RECORDS_STATION_SIM, db(s), server, name(s), std::to_string(perRun), "20"}, {},
                outputs.back()));
    }
    // Two stations die somewhere in their runs; every third round, from the second, the server
    // crashes as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 300));
    for (int k = 0; k < 2; ++k) {
      const int victim = int(random() % stations);
      if (kill(pids[victim], SIGKILL) == 0) ++kills;
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 200));
    }
    if (round % 3 == 1) {
      ASSERT_TRUE(RestartServer());
      ++restarts;
    }
    for (int s = 0; s < stations; ++s) {
      WaitExit(pids[s], std::chrono::seconds(120));
      for (const std::string& id : Lines(ReadFile(outputs[s]))) reported[s].insert(id);
    }
    told = 0;
    for (const auto& ids : reported) told += ids.size();
  }
  // Each station's next run sends what is left.
  std::set<std::string> local;
  size_t localCount = 0;
  for (int s = 0; s < stations; ++s) {
    const std::string output = (folder / ("flush" + std::to_string(s))).string();
    const pid_t pid = Spawn({RECORDS_STATION_SIM, db(s), server, name(s), "0", "60"}, {}, output);
    EXPECT_EQ(WaitExit(pid, std::chrono::seconds(120)), 0) << name(s) << " left rows unsent";
    std::string error;
    auto store = LocalStore::Open(db(s), error);
    ASSERT_TRUE(store) << error;
    Table ids;
    ASSERT_TRUE(store->Ask("SELECT id FROM attempts", {}, ids, error)) << error;
    const std::set<std::string> kept = Column(ids);
    for (const std::string& id : reported[s]) EXPECT_TRUE(kept.count(id)) << "lost " << id;
    EXPECT_EQ(store->UnsentCount(), 0);
    localCount += ids.rows.size();
    local.insert(kept.begin(), kept.end());
  }
  const Table counts =
      AskServer(server, "SELECT count(*), count(DISTINCT id) FROM kestrel_attempts");
  const std::set<std::string> onServer =
      Column(AskServer(server, "SELECT id::text FROM kestrel_attempts"));
  EXPECT_EQ(local.size(), localCount) << "a row is twice in the local stores";
  EXPECT_EQ(counts.rows.at(0).at(0), std::to_string(localCount));
  EXPECT_EQ(counts.rows.at(0).at(1), std::to_string(localCount));
  EXPECT_EQ(onServer, local);
  std::printf(
      "stations: %d, rounds: %d, kills: %d, server restarts: %d, attempts reported: %zu, "
      "local rows: %zu, server rows: %s\n",
      stations, round, kills, restarts, told, localCount, counts.rows.at(0).at(0).c_str());
  fs::remove_all(folder);
}

}  // namespace
}  // namespace records
