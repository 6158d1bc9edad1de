// Forward steps of the local schema, made from the column table: version 1 creates the attempts
// and the outbox, each later version adds the columns it brought.
#include "records/local_schema.h"

#include <sqlite3.h>

#include <algorithm>

#include "records/columns.h"

namespace records {

namespace {

std::string Definition(const Column& column) {
  std::string text = std::string("\"") + column.sqlName + "\" ";
  switch (column.kind) {
    case ColumnKind::Text:
    case ColumnKind::Time:
      return text + "TEXT NOT NULL DEFAULT ''";
    case ColumnKind::Real:
      return text + "REAL NOT NULL DEFAULT 0";
    case ColumnKind::Integer:
    case ColumnKind::Flag:
      return text + "INTEGER NOT NULL DEFAULT 0";
  }
  return text;
}

std::string StepSql(int version) {
  std::string sql;
  if (version == 1) {
    sql = "CREATE TABLE attempts (";
    for (const Column& column : Columns()) {
      if (column.sinceVersion != 1) continue;
      sql += Definition(column) + (column.sqlName == std::string("id") ? " PRIMARY KEY" : "") + ",";
    }
    sql.back() = ')';
    // The outbox: the attempts not yet confirmed by the shared server, in the order written.
    sql += ";CREATE TABLE unsent (id TEXT PRIMARY KEY REFERENCES attempts(id));";
    sql += "CREATE INDEX attempts_start ON attempts(start_utc);";
    return sql;
  }
  for (const Column& column : Columns()) {
    if (column.sinceVersion == version) {
      sql += "ALTER TABLE attempts ADD COLUMN " + Definition(column) + ";";
    }
  }
  return sql;
}

std::string Execute(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return "";
  std::string error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return error;
}

// The first column of the first row of a pragma; false when it could not be read.
bool PragmaValue(sqlite3* db, const char* pragma, std::string& value) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, pragma, -1, &statement, nullptr) != SQLITE_OK) return false;
  const bool read = sqlite3_step(statement) == SQLITE_ROW;
  if (read) {
    const unsigned char* text = sqlite3_column_text(statement, 0);
    value = text ? reinterpret_cast<const char*>(text) : "";
  }
  sqlite3_finalize(statement);
  return read;
}

}  // namespace

int SchemaVersion() {
  int newest = 1;
  for (const Column& column : Columns()) newest = std::max(newest, column.sinceVersion);
  return newest;
}

std::string CheckDatabase(sqlite3* db) {
  std::string application, version, tables;
  if (!PragmaValue(db, "PRAGMA application_id", application) ||
      !PragmaValue(db, "PRAGMA user_version", version) ||
      !PragmaValue(db, "SELECT count(*) FROM sqlite_schema", tables)) {
    return std::string("it cannot be read as an SQLite database (") + sqlite3_errmsg(db) + ")";
  }
  const bool empty = application == "0" && version == "0" && tables == "0";
  if (empty) return "";
  if (application != std::to_string(kApplicationId)) {
    return "it is an SQLite database of another program";
  }
  if (std::stoi(version) > SchemaVersion()) {
    return "its records are of version " + version + ", newer than this program's " +
           std::to_string(SchemaVersion());
  }
  std::string check;
  if (!PragmaValue(db, "PRAGMA quick_check", check) || check != "ok") {
    return "it is damaged (" + (check.empty() ? std::string(sqlite3_errmsg(db)) : check) + ")";
  }
  return "";
}

std::string MigrateSchema(sqlite3* db, int version) {
  if (std::string error = Execute(db, "BEGIN IMMEDIATE"); !error.empty()) return error;
  std::string current;
  std::string error;
  if (!PragmaValue(db, "PRAGMA user_version", current)) error = sqlite3_errmsg(db);
  for (int step = error.empty() ? std::stoi(current) + 1 : version + 1; step <= version; ++step) {
    error = Execute(db, StepSql(step));
    if (!error.empty()) break;
  }
  if (error.empty() && std::stoi(current) < version) {
    error = Execute(db, "PRAGMA application_id=" + std::to_string(kApplicationId) +
                            ";PRAGMA user_version=" + std::to_string(version));
  }
  if (error.empty()) error = Execute(db, "COMMIT");
  if (!error.empty()) Execute(db, "ROLLBACK");
  return error;
}

}  // namespace records
