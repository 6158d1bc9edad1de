// The local store: one SQLite file (WAL) holding a row per attempt, each written in one
// transaction together with its place in the outbox of rows the shared server has not confirmed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "records/attempt.h"
#include "records/result.h"

struct sqlite3;

namespace records {

class LocalStore {
 public:
  // Opens the file, creating it (and its schema) when missing or empty and bringing an older
  // schema forward. A file that is not a records database, or is damaged, or is of a newer
  // version is refused before anything is written to it: nullptr, and why in error.
  static std::unique_ptr<LocalStore> Open(const std::string& path, std::string& error);
  ~LocalStore();
  LocalStore(const LocalStore&) = delete;
  LocalStore& operator=(const LocalStore&) = delete;

  // Writes the attempt and queues it for the server, in one transaction: when this returns
  // Written the row survives a crash of the program. The texts are kept as StoredText.
  WriteResult Record(const Attempt& attempt);

  // The oldest attempts the server has not confirmed, at most limit.
  std::vector<Attempt> Unsent(int limit, std::string& error);
  // Takes these attempts out of the outbox, the server having confirmed them.
  bool MarkSent(const std::vector<std::string>& ids, std::string& error);
  // How many attempts wait for the server; -1 when it could not be read.
  int64_t UnsentCount();

  // Every attempt with this id prefix (the whole id: one), for tests and the tool.
  std::vector<Attempt> Find(const std::string& id, std::string& error);
  // A question in SQL with positional parameters ($1, $2... each once, in order), as text.
  bool Ask(const std::string& sql, const std::vector<std::string>& parameters, Table& answer,
           std::string& error);

 private:
  explicit LocalStore(sqlite3* db) : db_(db) {}
  std::vector<Attempt> Read(const std::string& sql, const std::vector<std::string>& parameters,
                            std::string& error);

  sqlite3* db_;
};

}  // namespace records
