// The outbox against a real PostgreSQL server: every column arrives as written, a row sent twice
// is stored once, a refused login, a silent server and a password on the command line hold
// nobody and lose nothing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "records/columns.h"
#include "records/question.h"
#include "records/recorder.h"
#include "records/server_link.h"
#include "sample_attempts.h"
#include "server_fixture.h"

namespace records {
namespace {

namespace fs = std::filesystem;

class ServerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (ServerConnection().empty()) {
      GTEST_SKIP() << "no PostgreSQL server: PostgreSQL is not installed (scripts/setup installs "
                      "it; scripts/private-postgres starts the tests' own)";
    }
    folder_ = fs::temp_directory_path() / ("kestrel-server-" + NewAttemptId());
    fs::create_directories(folder_);
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    connection_ =
        FreshSchemaConnection("t_" + std::to_string(std::hash<std::string>()(name) % 100000));
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  std::string Db() const { return (folder_ / "records.db").string(); }

  fs::path folder_;
  std::string connection_;
};

TEST_F(ServerTest, EveryColumnArrivesAsTheLocalStoreKeptIt) {
  std::string error;
  auto recorder = Recorder::Open({Db(), connection_}, error);
  ASSERT_TRUE(recorder) << error;
  Attempt full = FullAttempt();
  full.release = "V9 \xe9t\xe9";  // device bytes, kept as UTF-8 on both sides
  ASSERT_TRUE(recorder->Record(full));
  ASSERT_TRUE(recorder->Finish(std::chrono::seconds(30))) << recorder->ServerState().lastError;
  EXPECT_EQ(recorder->ServerState().sent, 1);

  Filter filter;
  filter.imageSha256 = full.imageSha256.substr(0, 12);
  const Question question = ListQuestion(filter, Dialect::Server);
  ServerLink link(connection_, nullptr);
  Table answer;
  ASSERT_TRUE(link.Ask(question.sql, question.parameters, answer, error)) << error;
  ASSERT_EQ(answer.rows.size(), 1u);
  Attempt arrived;
  ASSERT_TRUE(FromValues(answer.rows[0], arrived));
  auto store = LocalStore::Open(Db(), error);
  EXPECT_EQ(arrived, store->Find(full.id, error).at(0));
  EXPECT_EQ(arrived.release, "V9 \xc3\xa9t\xc3\xa9");
}

TEST_F(ServerTest, ARowSentTwiceIsStoredOnce) {
  ServerLink link(connection_, nullptr);
  std::string error;
  const std::vector<Attempt> rows = {FullAttempt(), StationAttempt("s", "COM1", true)};
  ASSERT_TRUE(link.Send(rows, error)) << error;
  ASSERT_TRUE(link.Send(rows, error)) << error;
  ASSERT_TRUE(link.Send({rows[1]}, error)) << error;
  EXPECT_EQ(AskServer(connection_, "SELECT count(*), count(DISTINCT id) FROM kestrel_attempts")
                .rows.at(0),
            (std::vector<std::string>{"2", "2"}));
}

TEST_F(ServerTest, ARefusedLoginKeepsTheRowsWaitingAndSaysWhy) {
  std::string error;
  const std::string rightPasswords = std::getenv("PGPASSFILE");
  const std::string wrongPasswords = (folder_ / "wrong.pgpass").string();
  std::ofstream(wrongPasswords) << "127.0.0.1:*:*:kestrel:not-the-password\n";
  fs::permissions(wrongPasswords, fs::perms::owner_read | fs::perms::owner_write);
  setenv("PGPASSFILE", wrongPasswords.c_str(), 1);
  {
    auto recorder = Recorder::Open({Db(), connection_}, error);
    ASSERT_TRUE(recorder) << error;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(recorder->Record(StationAttempt("s", "COM1", true)));
    EXPECT_FALSE(recorder->Finish(std::chrono::milliseconds(1500)));
    const OutboxState state = recorder->ServerState();
    EXPECT_EQ(state.waiting, 3);
    EXPECT_NE(state.lastError.find("password authentication failed"), std::string::npos)
        << state.lastError;
  }
  setenv("PGPASSFILE", rightPasswords.c_str(), 1);
  // The right login later sends them.
  auto recorder = Recorder::Open({Db(), connection_}, error);
  ASSERT_TRUE(recorder->Finish(std::chrono::seconds(30))) << recorder->ServerState().lastError;
  EXPECT_EQ(AskServer(connection_, "SELECT count(*) FROM kestrel_attempts").rows.at(0).at(0), "3");
}

TEST_F(ServerTest, ASilentServerHoldsNeitherTheWriterNorTheEnd) {
  // A listener that never answers: connections are taken by the system and then left silent.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string silent =
      "host=127.0.0.1 port=" + std::to_string(ntohs(address.sin_port)) + " user=kestrel";
  std::string error;
  {
    auto recorder = Recorder::Open({Db(), silent}, error);
    ASSERT_TRUE(recorder) << error;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(recorder->Record(StationAttempt("s", "COM1", true)));
    EXPECT_FALSE(recorder->Finish(std::chrono::milliseconds(500)));
    EXPECT_FALSE(recorder->ServerState().connected);
  }  // the sender, waiting on the silent server, stops here within a fraction of a second
  close(listener);
  auto store = LocalStore::Open(Db(), error);
  EXPECT_EQ(store->UnsentCount(), 20);
}

TEST_F(ServerTest, APasswordOnTheCommandLineIsRefusedBeforeAnything) {
  std::string error;
  for (const std::string& text :
       {connection_ + " password=secret", std::string("postgresql://kestrel:secret@127.0.0.1/x")}) {
    EXPECT_FALSE(Recorder::Open({Db(), text}, error));
    EXPECT_NE(error.find("PGPASSWORD"), std::string::npos) << error;
  }
  EXPECT_FALSE(fs::exists(Db()));
}

TEST_F(ServerTest, TheToolAsksTheServerAsItAsksTheLocalStore) {
  std::string error;
  auto recorder = Recorder::Open({Db(), connection_}, error);
  ASSERT_TRUE(recorder) << error;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(recorder->Record(StationAttempt(i < 6 ? "line-1" : "line-2", "COM1", i % 3 != 0)));
  }
  ASSERT_TRUE(recorder->Finish(std::chrono::seconds(30))) << recorder->ServerState().lastError;
  auto store = LocalStore::Open(Db(), error);
  ServerLink link(connection_, nullptr);
  Filter today;
  today.from = std::chrono::floor<std::chrono::days>(Now());
  for (const auto& ask : {YieldQuestion, ListQuestion}) {
    Table local, server;
    const Question l = ask(today, Dialect::Local), s = ask(today, Dialect::Server);
    ASSERT_TRUE(store->Ask(l.sql, l.parameters, local, error)) << error;
    ASSERT_TRUE(link.Ask(s.sql, s.parameters, server, error)) << error;
    EXPECT_EQ(local.headings, server.headings);
    EXPECT_EQ(local.rows, server.rows);
  }
}

}  // namespace
}  // namespace records
