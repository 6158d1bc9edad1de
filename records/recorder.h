// What a program that updates devices calls to keep its attempts: the local store, and with a
// server the outbox that sends them on. The one entry point for the CLI, the station and the
// desktop programs.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "records/attempt.h"
#include "records/local_store.h"
#include "records/outbox.h"
#include "records/result.h"

namespace records {

struct RecorderOptions {
  std::string databasePath;      // empty: DefaultDatabasePath()
  std::string serverConnection;  // empty: no server
};

class Recorder {
 public:
  // Opens the store (see LocalStore::Open) and checks the server's connection string (see
  // CheckConnectionText) before any device is touched; nullptr and why in error otherwise.
  // The server itself is not waited for: it may be away now and come later.
  static std::unique_ptr<Recorder> Open(const RecorderOptions& options, std::string& error);

  // Keeps the attempt: written locally in one transaction before this returns, then handed to
  // the sender. Not Written (a full disk, say): stop before the next device.
  WriteResult Record(const Attempt& attempt);
  // The sender's state; a default state without a server.
  OutboxState ServerState() const;
  // Gives the sender at most this long to send what waits (true when nothing does); what is
  // left is sent by a later run. Without a server, true at once.
  bool Finish(std::chrono::milliseconds within);
  const std::string& databasePath() const { return path_; }

 private:
  Recorder(std::string path, std::unique_ptr<LocalStore> store)
      : path_(std::move(path)), store_(std::move(store)) {}

  std::string path_;
  std::unique_ptr<LocalStore> store_;
  std::unique_ptr<Outbox> outbox_;
};

// The user's records database: $XDG_DATA_HOME/kestrel/records.db, else
// ~/.local/share/kestrel/records.db; its folder made (private) when missing. Empty when there
// is no home to put it in.
std::string DefaultDatabasePath();

}  // namespace records
