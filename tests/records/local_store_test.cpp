// The local store: every column kept, one row per attempt, the outbox, the forward migration of
// an older file and the refusal of files that are not ours, which stay as they were.
#include "records/local_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "records/columns.h"
#include "records/local_schema.h"
#include "sample_attempts.h"

namespace records {
namespace {

namespace fs = std::filesystem;

class LocalStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kestrel-records-" + NewAttemptId());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string PathOf(const char* name) const { return (folder_ / name).string(); }
  std::unique_ptr<LocalStore> OpenStore(const std::string& path) {
    std::string error;
    auto store = LocalStore::Open(path, error);
    EXPECT_TRUE(store) << error;
    return store;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }
  static void Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }

  fs::path folder_;
};

TEST_F(LocalStoreTest, KeepsEveryColumnOfAnAttemptAcrossReopening) {
  const std::string path = PathOf("records.db");
  Attempt full = FullAttempt();
  ASSERT_TRUE(OpenStore(path)->Record(full));
  auto store = OpenStore(path);
  std::string error;
  const std::vector<Attempt> found = store->Find(full.id, error);
  ASSERT_EQ(found.size(), 1u) << error;
  EXPECT_EQ(found[0], full);
}

TEST_F(LocalStoreTest, SchemaHasOneTypedColumnPerField) {
  const std::string path = PathOf("records.db");
  auto store = OpenStore(path);
  Table table;
  std::string error;
  ASSERT_TRUE(store->Ask("SELECT name, type FROM pragma_table_info('attempts')", {}, table, error))
      << error;
  ASSERT_EQ(table.rows.size(), Columns().size());
  for (size_t i = 0; i < Columns().size(); ++i) {
    const Column& column = Columns()[i];
    EXPECT_EQ(table.rows[i][0], column.sqlName);
    const char* type = column.kind == ColumnKind::Real ? "REAL"
                       : column.kind == ColumnKind::Text || column.kind == ColumnKind::Time
                           ? "TEXT"
                           : "INTEGER";
    EXPECT_EQ(table.rows[i][1], type) << column.sqlName;
  }
  ASSERT_TRUE(store->Ask("PRAGMA journal_mode", {}, table, error));
  EXPECT_EQ(table.rows.at(0).at(0), "wal");
}

TEST_F(LocalStoreTest, DeviceBytesAreKeptAsUtf8) {
  auto store = OpenStore(PathOf("records.db"));
  Attempt a = FullAttempt();
  a.release = "V9 \xe9t\xe9";
  ASSERT_TRUE(store->Record(a));
  std::string error;
  EXPECT_EQ(store->Find(a.id, error).at(0).release, "V9 \xc3\xa9t\xc3\xa9");
}

TEST_F(LocalStoreTest, ASecondRowWithTheSameIdIsRefusedAndTheFirstKept) {
  auto store = OpenStore(PathOf("records.db"));
  Attempt a = FullAttempt();
  ASSERT_TRUE(store->Record(a));
  Attempt again = a;
  again.outcome = 0;
  const WriteResult result = store->Record(again);
  EXPECT_EQ(result.status, WriteStatus::Failed);
  EXPECT_NE(result.message.find("could not be written"), std::string::npos) << result.message;
  std::string error;
  EXPECT_EQ(store->Find(a.id, error).at(0), a);
  EXPECT_EQ(store->UnsentCount(), 1);
}

TEST_F(LocalStoreTest, OutboxGivesRowsInTheOrderWrittenUntilMarkedSent) {
  auto store = OpenStore(PathOf("records.db"));
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) {
    Attempt a = StationAttempt("s1", "COM" + std::to_string(i + 1), true);
    ids.push_back(a.id);
    ASSERT_TRUE(store->Record(a));
  }
  std::string error;
  std::vector<Attempt> first = store->Unsent(3, error);
  ASSERT_EQ(first.size(), 3u) << error;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first[i].id, ids[i]);
  ASSERT_TRUE(store->MarkSent({ids[0], ids[1], ids[2]}, error)) << error;
  EXPECT_EQ(store->UnsentCount(), 2);
  std::vector<Attempt> rest = store->Unsent(10, error);
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].id, ids[3]);
  // The rows themselves stay: the outbox only forgets that they wait.
  EXPECT_EQ(store->Find(ids[0], error).size(), 1u);
}

TEST_F(LocalStoreTest, AnOlderFileIsBroughtForwardWithItsRows) {
  const std::string path = PathOf("old.db");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(MigrateSchema(db, 1), "");
    sqlite3_close(db);
  }
  Sql(path,
      "INSERT INTO attempts(id, start_utc, end_utc, station, outcome, seconds) VALUES"
      "('1b4e28ba-2fa1-41d2-883f-0016d3cca427', '2025-11-02T10:00:00.000Z',"
      " '2025-11-02T10:00:05.500Z', 'old', 0, 5.5);"
      "INSERT INTO unsent(id) VALUES('1b4e28ba-2fa1-41d2-883f-0016d3cca427')");
  auto store = OpenStore(path);
  Table table;
  std::string error;
  ASSERT_TRUE(store->Ask("PRAGMA user_version", {}, table, error));
  EXPECT_EQ(table.rows.at(0).at(0), std::to_string(SchemaVersion()));
  const std::vector<Attempt> found = store->Find("1b4e28ba-2fa1-41d2-883f-0016d3cca427", error);
  ASSERT_EQ(found.size(), 1u) << error;
  EXPECT_EQ(found[0].station, "old");
  EXPECT_EQ(found[0].seconds, 5.5);
  EXPECT_EQ(found[0].baud, 0);  // a column of version 2
  EXPECT_EQ(store->UnsentCount(), 1);
  Attempt fresh = FullAttempt();
  ASSERT_TRUE(store->Record(fresh));
  EXPECT_EQ(store->Find(fresh.id, error).at(0), fresh);
}

TEST_F(LocalStoreTest, FilesThatAreNotOursAreRefusedAndLeftAsTheyWere) {
  struct Case {
    const char* name;
    const char* why;
    std::function<void(const std::string&)> make;
  };
  const auto write = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  };
  const std::vector<Case> cases = {
      {"text file", "not an SQLite database",
       [&](const std::string& p) { write(p, "time,port\n2026-03-01,COM3\n"); }},
      {"short file", "not an SQLite database", [&](const std::string& p) { write(p, "SQLite"); }},
      {"damaged header", "cannot be read",
       [&](const std::string& p) {
         write(p, std::string("SQLite format 3\0", 16) + std::string(4080, '\x5a'));
       }},
      {"another program's database", "another program",
       [&](const std::string& p) { Sql(p, "CREATE TABLE parts(name TEXT);"); }},
      {"newer records", "newer than this program",
       [&](const std::string& p) {
         OpenStore(p);
         Sql(p, "PRAGMA user_version=" + std::to_string(SchemaVersion() + 1));
       }},
      {"damaged pages", "damaged",
       [&](const std::string& p) {
         {
           auto store = OpenStore(p);
           for (int i = 0; i < 200; ++i) store->Record(FullAttempt());
         }
         Sql(p, "PRAGMA journal_mode=DELETE");
         std::fstream file(p, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(4096 * 3);
         file << std::string(4096, '\x33');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf("file.db");
    fs::remove(path);
    c.make(path);
    const std::string before = Bytes(path);
    std::string error;
    EXPECT_FALSE(LocalStore::Open(path, error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
    EXPECT_EQ(Bytes(path), before);
  }
}

TEST_F(LocalStoreTest, AFolderThatCannotHoldTheFileIsSaid) {
  std::string error;
  EXPECT_FALSE(LocalStore::Open(PathOf("missing/records.db"), error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

}  // namespace
}  // namespace records
