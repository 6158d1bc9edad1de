// libpq without blocking: connection, statements and answers are driven a slice at a time.
#include "records/server_link.h"

#include <libpq-fe.h>

#include <memory>

#include "records/columns.h"
#include "records/question.h"
#include "records/socket_wait.h"

namespace records {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSliceMs = 100;
// Rows per statement: a few thousand parameters, well inside the protocol's 65535.
constexpr size_t kBatch = 100;
// Held while the table is made or changed, so that stations starting together do not collide.
constexpr long long kSchemaLock = 0x4b535452;

const char* ServerType(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Text:
      return "text NOT NULL DEFAULT ''";
    case ColumnKind::Integer:
      return "bigint NOT NULL DEFAULT 0";
    case ColumnKind::Real:
      return "double precision NOT NULL DEFAULT 0";
    case ColumnKind::Flag:
      return "smallint NOT NULL DEFAULT 0";
    case ColumnKind::Time:
      return "timestamptz NOT NULL DEFAULT 'epoch'";
  }
  return "text";
}

std::string TableSql() {
  const std::string table = kServerTable;
  std::string sql = "BEGIN;SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) +
                    ");CREATE TABLE IF NOT EXISTS " + table +
                    " (id uuid PRIMARY KEY, received_utc timestamptz NOT NULL DEFAULT now());";
  for (const Column& column : Columns()) {
    if (column.sqlName == std::string("id")) continue;
    sql += "ALTER TABLE " + table + " ADD COLUMN IF NOT EXISTS \"" + column.sqlName + "\" " +
           ServerType(column.kind) + ";";
  }
  return sql + "CREATE INDEX IF NOT EXISTS " + table + "_start ON " + table + "(start_utc);COMMIT";
}

std::string InsertSql(size_t rows) {
  std::string names, values;
  for (const Column& column : Columns()) {
    names += (names.empty() ? "\"" : ",\"") + std::string(column.sqlName) + "\"";
  }
  size_t parameter = 0;
  for (size_t row = 0; row < rows; ++row) {
    values += row ? ",(" : "(";
    for (size_t i = 0; i < Columns().size(); ++i) {
      values += (i ? ",$" : "$") + std::to_string(++parameter);
    }
    values += ")";
  }
  return "INSERT INTO " + std::string(kServerTable) + "(" + names + ") VALUES " + values +
         " ON CONFLICT (id) DO NOTHING";
}

std::string ErrorText(const char* text) {
  std::string error = text ? text : "";
  while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
  return error.empty() ? "the server closed the connection" : error;
}

}  // namespace

std::string CheckConnectionText(const std::string& connection) {
  char* message = nullptr;
  PQconninfoOption* options = PQconninfoParse(connection.c_str(), &message);
  if (!options) {
    const std::string error = "the server's connection string does not read: " + ErrorText(message);
    PQfreemem(message);
    return error;
  }
  bool password = false;
  for (PQconninfoOption* option = options; option->keyword; ++option) {
    if (std::string(option->keyword) == "password" && option->val && *option->val) password = true;
  }
  PQconninfoFree(options);
  if (password) {
    return "the server's connection string holds a password: give it in PGPASSWORD or in a "
           "password file (PGPASSFILE), never on the command line";
  }
  return "";
}

ServerLink::ServerLink(std::string connection, StopCheck stop, std::chrono::seconds patience)
    : text_(std::move(connection)), stop_(std::move(stop)), patience_(patience) {}

ServerLink::~ServerLink() {
  Disconnect();
}

void ServerLink::Disconnect() {
  PQfinish(connection_);
  connection_ = nullptr;
}

bool ServerLink::Wait(bool forWriting, Clock::time_point deadline, std::string& error) {
  for (;;) {
    if (stop_ && stop_()) {
      error = "stopped";
      return false;
    }
    if (Clock::now() >= deadline) {
      error = "the server did not answer within " + std::to_string(patience_.count()) + " s";
      return false;
    }
    switch (WaitForSocket(PQsocket(connection_), forWriting, kSliceMs)) {
      case SocketWait::Ready:
        return true;
      case SocketWait::TimedOut:
        break;
      case SocketWait::Failed:
        error = "the connection to the server failed";
        return false;
    }
  }
}

bool ServerLink::Connect(std::string& error) {
  if (connection_) return true;
  const std::string refusal = CheckConnectionText(text_);
  if (!refusal.empty()) {
    error = refusal;
    return false;
  }
  connection_ = PQconnectStart(text_.c_str());
  const auto failed = [&](const std::string& why) {
    error = "the server: " + why;
    Disconnect();
    return false;
  };
  if (!connection_) return failed("out of memory");
  if (PQstatus(connection_) == CONNECTION_BAD)
    return failed(ErrorText(PQerrorMessage(connection_)));
  const Clock::time_point deadline = Clock::now() + patience_;
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  while (state != PGRES_POLLING_OK) {
    if (state == PGRES_POLLING_FAILED) return failed(ErrorText(PQerrorMessage(connection_)));
    std::string why;
    if (!Wait(state == PGRES_POLLING_WRITING, deadline, why)) return failed(why);
    state = PQconnectPoll(connection_);
  }
  if (PQsetnonblocking(connection_, 1) != 0) return failed(ErrorText(PQerrorMessage(connection_)));
  return PrepareTable(error);
}

bool ServerLink::PrepareTable(std::string& error) {
  Table count;
  if (!Run("SELECT count(*) FROM information_schema.columns WHERE table_schema = current_schema()"
           " AND table_name = $1",
           {kServerTable}, &count, error)) {
    return false;
  }
  // Every column of ours and the time the server received the row.
  if (!count.rows.empty() && count.rows[0][0] == std::to_string(Columns().size() + 1)) return true;
  return Run(TableSql(), {}, nullptr, error);
}

bool ServerLink::Run(const std::string& sql, const std::vector<std::string>& parameters,
                     Table* answer, std::string& error) {
  const auto failed = [&](const std::string& why) {
    error = why;
    Disconnect();
    return false;
  };
  std::vector<const char*> values;
  for (const std::string& value : parameters) values.push_back(value.c_str());
  const int sent = parameters.empty()
                       ? PQsendQuery(connection_, sql.c_str())
                       : PQsendQueryParams(connection_, sql.c_str(), int(values.size()), nullptr,
                                           values.data(), nullptr, nullptr, 0);
  if (!sent) return failed(ErrorText(PQerrorMessage(connection_)));
  const Clock::time_point deadline = Clock::now() + patience_;
  std::string why;
  for (int flushed; (flushed = PQflush(connection_)) != 0;) {
    if (flushed < 0 || !Wait(true, deadline, why)) {
      return failed(why.empty() ? ErrorText(PQerrorMessage(connection_)) : why);
    }
  }
  std::string statementError;
  for (;;) {
    while (PQisBusy(connection_)) {
      if (!Wait(false, deadline, why)) return failed(why);
      if (!PQconsumeInput(connection_)) return failed(ErrorText(PQerrorMessage(connection_)));
    }
    std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQgetResult(connection_), PQclear);
    if (!result) break;
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      if (statementError.empty()) statementError = ErrorText(PQresultErrorMessage(result.get()));
    } else if (answer && status == PGRES_TUPLES_OK) {
      *answer = {};
      for (int c = 0; c < PQnfields(result.get()); ++c) {
        answer->headings.push_back(PQfname(result.get(), c));
      }
      for (int r = 0; r < PQntuples(result.get()); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < PQnfields(result.get()); ++c) {
          row.push_back(PQgetvalue(result.get(), r, c));
        }
        answer->rows.push_back(row);
      }
    }
  }
  if (PQstatus(connection_) == CONNECTION_BAD) {
    return failed(statementError.empty() ? ErrorText(PQerrorMessage(connection_)) : statementError);
  }
  if (!statementError.empty()) {
    error = statementError;
    return false;
  }
  return true;
}

bool ServerLink::Send(const std::vector<Attempt>& attempts, std::string& error) {
  if (!Connect(error)) return false;
  for (size_t first = 0; first < attempts.size(); first += kBatch) {
    const size_t count = std::min(kBatch, attempts.size() - first);
    std::vector<std::string> values;
    for (size_t i = first; i < first + count; ++i) {
      for (std::string& value : ToValues(attempts[i])) values.push_back(std::move(value));
    }
    if (!Run(InsertSql(count), values, nullptr, error)) {
      Disconnect();
      return false;
    }
  }
  return true;
}

bool ServerLink::Ask(const std::string& sql, const std::vector<std::string>& parameters,
                     Table& answer, std::string& error) {
  return Connect(error) && Run(sql, parameters, &answer, error);
}

}  // namespace records
