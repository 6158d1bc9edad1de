// The sender: a thread of its own that takes the rows the server has not confirmed from the local
// store, sends them and marks them sent once confirmed. Whatever the server does (refuses the
// login, goes away, answers slowly) the thread that writes devices never waits for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace records {

struct OutboxState {
  bool connected = false;
  int64_t sent = 0;       // rows the server confirmed since the start
  int64_t waiting = -1;   // rows not yet confirmed; -1 before the first look
  std::string lastError;  // the latest failure, empty after a success
};

class Outbox {
 public:
  // Sends the rows of the store at databasePath (through a connection of its own) to the server.
  Outbox(std::string databasePath, std::string serverConnection);
  // Stops the thread within a fraction of a second; what is not sent waits in the store.
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // A row was written: send it soon.
  void Wake();
  // Waits until no row waits (true) or the time is up (false).
  bool Flush(std::chrono::milliseconds within);
  OutboxState State() const;

 private:
  void Run();
  // Sleeps until stopped, the time is up or (when wakeable) woken.
  void Pause(std::chrono::milliseconds time, bool wakeable);

  const std::string databasePath_;
  const std::string serverConnection_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  bool woken_ = false;
  OutboxState state_;
  std::thread thread_;
};

}  // namespace records
