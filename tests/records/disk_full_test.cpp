// A disk that takes no more: a station process whose files may not grow past a limit records until
// a write is refused and is told so; every record it was told was written is there after. (The
// limit fails the write with EFBIG, which SQLite reports as an I/O error rather than as a full
// disk: both stop the station.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "records/local_store.h"
#include "sample_attempts.h"

namespace records {
namespace {

namespace fs = std::filesystem;

// Exit statuses of the recording child.
constexpr int kTold = 10;
constexpr int kToldNothing = 11;
constexpr int kNeverFull = 12;
constexpr int kNoStore = 13;

[[noreturn]] void RecordUntilFull(const std::string& path, int reported) {
  std::string error;
  auto store = LocalStore::Open(path, error);
  if (!store) _exit(kNoStore);
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of ending us
  const rlimit limit{1024 * 1024, 1024 * 1024};
  setrlimit(RLIMIT_FSIZE, &limit);
  for (int i = 0; i < 100000; ++i) {
    const Attempt attempt = FullAttempt();
    const WriteResult result = store->Record(attempt);
    if (!result) _exit(result.message.empty() ? kToldNothing : kTold);
    const std::string line = attempt.id + "\n";
    if (write(reported, line.data(), line.size()) != ssize_t(line.size())) _exit(kNoStore);
  }
  _exit(kNeverFull);
}

TEST(DiskFull, TheRefusedWriteIsReportedAndNoRowToldWrittenIsLost) {
  const fs::path folder = fs::temp_directory_path() / ("kestrel-full-" + NewAttemptId());
  fs::create_directories(folder);
  const std::string path = (folder / "records.db").string();
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_ends[0]);
    RecordUntilFull(path, pipe_ends[1]);
  }
  close(pipe_ends[1]);
  std::string reported;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) reported.append(buffer, n);
  close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kTold);

  std::string error;
  auto store = LocalStore::Open(path, error);
  ASSERT_TRUE(store) << error;
  std::istringstream ids(reported);
  int count = 0;
  for (std::string id; std::getline(ids, id); ++count) {
    EXPECT_EQ(store->Find(id, error).size(), 1u) << id;
  }
  EXPECT_GT(count, 20);
  EXPECT_EQ(store->UnsentCount(), count);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace records
