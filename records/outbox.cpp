// The sender's loop: connect, send the oldest unconfirmed rows, mark them, and wait for more;
// after a failure, try again later, up to every few seconds.
#include "records/outbox.h"

#include <algorithm>

#include "records/local_store.h"
#include "records/server_link.h"

namespace records {

namespace {

constexpr int kRowsPerSend = 100;
constexpr std::chrono::milliseconds kFirstRetry(200);
constexpr std::chrono::milliseconds kLastRetry(5000);
// Rows written by an earlier run of the program are looked for now and then without a wake.
constexpr std::chrono::milliseconds kIdleLook(2000);

}  // namespace

Outbox::Outbox(std::string databasePath, std::string serverConnection)
    : databasePath_(std::move(databasePath)), serverConnection_(std::move(serverConnection)) {
  thread_ = std::thread([this] { Run(); });
}

Outbox::~Outbox() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Outbox::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  changed_.notify_all();
}

bool Outbox::Flush(std::chrono::milliseconds within) {
  Wake();
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, within, [&] { return state_.waiting == 0 && !woken_; });
}

OutboxState Outbox::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void Outbox::Pause(std::chrono::milliseconds time, bool wakeable) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, time, [&] { return stop_ || (wakeable && woken_); });
}

void Outbox::Run() {
  const auto stopped = [this] {
    std::lock_guard lock(mutex_);
    return stop_;
  };
  const auto note = [this](const auto& change) {
    {
      std::lock_guard lock(mutex_);
      change(state_);
    }
    changed_.notify_all();
  };
  ServerLink link(serverConnection_, stopped);
  std::unique_ptr<LocalStore> store;
  std::chrono::milliseconds retry = kFirstRetry;
  while (!stopped()) {
    std::string error;
    if (!store) store = LocalStore::Open(databasePath_, error);
    {
      std::lock_guard lock(mutex_);
      woken_ = false;
    }
    std::vector<Attempt> rows;
    if (store) rows = store->Unsent(kRowsPerSend, error);
    const int64_t waiting = store ? store->UnsentCount() : -1;
    bool sent = false;
    if (error.empty() && !rows.empty() && link.Send(rows, error)) {
      std::vector<std::string> ids;
      for (const Attempt& row : rows) ids.push_back(row.id);
      sent = store->MarkSent(ids, error);
    }
    const bool connected = link.connected();
    const int64_t left = store && sent ? store->UnsentCount() : waiting;
    note([&](OutboxState& state) {
      state.connected = connected;
      state.waiting = left;
      if (sent) state.sent += int64_t(rows.size());
      state.lastError = error;
    });
    if (!error.empty()) {
      Pause(retry, false);  // a new row does not make a failing server answer sooner
      retry = std::min(retry * 2, kLastRetry);
    } else {
      retry = kFirstRetry;
      if (!sent) Pause(kIdleLook, true);
    }
  }
}

}  // namespace records
