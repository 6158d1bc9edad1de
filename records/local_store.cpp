// The local store on SQLite: opening with its refusals, one transaction per attempt, the outbox.
#include "records/local_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "records/columns.h"
#include "records/local_schema.h"
#include "records/text_form.h"

namespace records {

namespace {

// A prepared statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
      statement_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return statement_ != nullptr; }
  sqlite3_stmt* get() { return statement_; }
  bool BindText(int index, const std::string& text) {
    return sqlite3_bind_text(statement_, index, text.data(), int(text.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
  }
  // A column's value as its kind is kept: numbers as numbers, so that comparisons are numeric.
  bool Bind(int index, const Column& column, const Attempt& attempt) {
    switch (column.kind) {
      case ColumnKind::Integer:
      case ColumnKind::Flag:
        return sqlite3_bind_int64(statement_, index, std::stoll(ValueText(attempt, column))) ==
               SQLITE_OK;
      case ColumnKind::Real:
        return sqlite3_bind_double(statement_, index, std::stod(ValueText(attempt, column))) ==
               SQLITE_OK;
      case ColumnKind::Text:
      case ColumnKind::Time:
        return BindText(index, ValueText(attempt, column));
    }
    return false;
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

std::string Execute(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return "";
  std::string error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return error;
}

// A row's value in the text form of its column's kind, reals as the server writes them.
std::string ColumnText(sqlite3_stmt* statement, int index) {
  if (sqlite3_column_type(statement, index) == SQLITE_FLOAT) {
    return RealText(sqlite3_column_double(statement, index));
  }
  const unsigned char* text = sqlite3_column_text(statement, index);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            size_t(sqlite3_column_bytes(statement, index)))
              : "";
}

std::string SelectList() {
  std::string list;
  for (const Column& column : Columns()) {
    list += (list.empty() ? "\"" : ",\"") + std::string(column.sqlName) + "\"";
  }
  return list;
}

// Why a file that exists is no records database, read from its first bytes; empty when it may
// be one (or is empty).
std::string CheckHeader(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "";
  char header[16] = {};
  file.read(header, sizeof header);
  if (file.gcount() == 0) return "";
  if (file.gcount() < 16 || std::memcmp(header, "SQLite format 3", 16) != 0) {
    return "it is not an SQLite database";
  }
  return "";
}

// A disk, a quota or a file size limit that is full: the station stops before the next device.
WriteStatus StatusOf(sqlite3* db, int code) {
  const int system = sqlite3_system_errno(db);
  const bool full = (code & 0xff) == SQLITE_FULL || system == ENOSPC || system == EFBIG;
  return full ? WriteStatus::DiskFull : WriteStatus::Failed;
}

}  // namespace

std::unique_ptr<LocalStore> LocalStore::Open(const std::string& path, std::string& error) {
  const auto refuse = [&](const std::string& why) {
    error = "records database " + path + ": " + why + "; it is left as it is";
    return nullptr;
  };
  if (std::string why = CheckHeader(path); !why.empty()) return refuse(why);
  // The checks read through a connection that cannot write, so that not even the recovery of
  // a foreign program's journal changes the file.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    std::string why = CheckDatabase(db);
    sqlite3_close(db);
    if (!why.empty()) return refuse(why);
  } else {
    sqlite3_close(db);
  }
  db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    error = "records database " + path + ": cannot be opened (" + sqlite3_errmsg(db) + ")";
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<LocalStore> store(new LocalStore(db));
  sqlite3_busy_timeout(db, 10000);
  // A transaction that returned is on disk: the operator may be told the device's record is kept.
  std::string why = Execute(db, "PRAGMA journal_mode=WAL;PRAGMA synchronous=FULL");
  if (why.empty()) why = MigrateSchema(db, SchemaVersion());
  if (!why.empty()) {
    error = "records database " + path + ": cannot be prepared (" + why + ")";
    return nullptr;
  }
  return store;
}

LocalStore::~LocalStore() {
  sqlite3_close(db_);
}

WriteResult LocalStore::Record(const Attempt& attempt) {
  Attempt stored = attempt;
  for (const Column& column : Columns()) {
    if (column.kind == ColumnKind::Text) {
      SetValue(stored, column, StoredText(ValueText(attempt, column)));
    }
  }
  std::string placeholders;
  for (size_t i = 0; i < Columns().size(); ++i) placeholders += i ? ",?" : "?";
  const auto failed = [&](int code) {
    WriteResult result{StatusOf(db_, code), std::string("the record could not be written (") +
                                                sqlite3_errmsg(db_) + ")"};
    Execute(db_, "ROLLBACK");
    return result;
  };
  if (int code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); code != SQLITE_OK)
    return failed(code);
  {
    Statement row(db_, "INSERT INTO attempts(" + SelectList() + ") VALUES(" + placeholders + ")");
    Statement queued(db_, "INSERT INTO unsent(id) VALUES(?)");
    if (!row.ok() || !queued.ok()) return failed(sqlite3_errcode(db_));
    for (size_t i = 0; i < Columns().size(); ++i) row.Bind(int(i) + 1, Columns()[i], stored);
    queued.BindText(1, stored.id);
    if (int code = sqlite3_step(row.get()); code != SQLITE_DONE) return failed(code);
    if (int code = sqlite3_step(queued.get()); code != SQLITE_DONE) return failed(code);
  }
  if (int code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); code != SQLITE_OK)
    return failed(code);
  return {};
}

std::vector<Attempt> LocalStore::Read(const std::string& sql,
                                      const std::vector<std::string>& parameters,
                                      std::string& error) {
  std::vector<Attempt> attempts;
  Statement statement(db_, sql);
  if (!statement.ok()) {
    error = sqlite3_errmsg(db_);
    return attempts;
  }
  for (size_t i = 0; i < parameters.size(); ++i) statement.BindText(int(i) + 1, parameters[i]);
  int code;
  while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
    std::vector<std::string> values;
    for (size_t i = 0; i < Columns().size(); ++i) {
      values.push_back(ColumnText(statement.get(), int(i)));
    }
    Attempt attempt;
    if (!FromValues(values, attempt)) {
      error = "a stored row does not read: " + values[0];
      return {};
    }
    attempts.push_back(attempt);
  }
  if (code != SQLITE_DONE) error = sqlite3_errmsg(db_);
  return attempts;
}

std::vector<Attempt> LocalStore::Unsent(int limit, std::string& error) {
  return Read("SELECT " + SelectList() +
                  " FROM attempts JOIN unsent USING(id) ORDER BY unsent.rowid LIMIT " +
                  std::to_string(limit),
              {}, error);
}

std::vector<Attempt> LocalStore::Find(const std::string& id, std::string& error) {
  return Read("SELECT " + SelectList() + " FROM attempts WHERE id = ?", {id}, error);
}

bool LocalStore::MarkSent(const std::vector<std::string>& ids, std::string& error) {
  if (Execute(db_, "BEGIN IMMEDIATE").empty()) {
    Statement remove(db_, "DELETE FROM unsent WHERE id = ?");
    bool done = remove.ok();
    for (const std::string& id : ids) {
      if (!done) break;
      remove.BindText(1, id);
      done = sqlite3_step(remove.get()) == SQLITE_DONE;
      sqlite3_reset(remove.get());
    }
    if (done && Execute(db_, "COMMIT").empty()) return true;
  }
  error = sqlite3_errmsg(db_);
  Execute(db_, "ROLLBACK");
  return false;
}

int64_t LocalStore::UnsentCount() {
  Statement count(db_, "SELECT count(*) FROM unsent");
  if (!count.ok() || sqlite3_step(count.get()) != SQLITE_ROW) return -1;
  return sqlite3_column_int64(count.get(), 0);
}

bool LocalStore::Ask(const std::string& sql, const std::vector<std::string>& parameters,
                     Table& answer, std::string& error) {
  Statement statement(db_, sql);
  if (!statement.ok()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  for (size_t i = 0; i < parameters.size(); ++i) statement.BindText(int(i) + 1, parameters[i]);
  answer = {};
  const int count = sqlite3_column_count(statement.get());
  for (int i = 0; i < count; ++i)
    answer.headings.push_back(sqlite3_column_name(statement.get(), i));
  int code;
  while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < count; ++i) row.push_back(ColumnText(statement.get(), i));
    answer.rows.push_back(row);
  }
  if (code != SQLITE_DONE) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

}  // namespace records
