// The recorder: the store first, the sender after.
#include "records/recorder.h"

#include "records/server_link.h"

namespace records {

std::unique_ptr<Recorder> Recorder::Open(const RecorderOptions& options, std::string& error) {
  const std::string path =
      options.databasePath.empty() ? DefaultDatabasePath() : options.databasePath;
  if (path.empty()) {
    error = "no folder for the records database: set XDG_DATA_HOME or HOME, or give --db FILE";
    return nullptr;
  }
  if (!options.serverConnection.empty()) {
    error = CheckConnectionText(options.serverConnection);
    if (!error.empty()) return nullptr;
  }
  std::unique_ptr<LocalStore> store = LocalStore::Open(path, error);
  if (!store) return nullptr;
  std::unique_ptr<Recorder> recorder(new Recorder(path, std::move(store)));
  if (!options.serverConnection.empty()) {
    recorder->outbox_ = std::make_unique<Outbox>(path, options.serverConnection);
  }
  return recorder;
}

WriteResult Recorder::Record(const Attempt& attempt) {
  WriteResult result = store_->Record(attempt);
  if (result && outbox_) outbox_->Wake();
  return result;
}

OutboxState Recorder::ServerState() const {
  return outbox_ ? outbox_->State() : OutboxState{};
}

bool Recorder::Finish(std::chrono::milliseconds within) {
  return !outbox_ || outbox_->Flush(within);
}

}  // namespace records
