// The questions asked of the records, as SQL that the local store and the server both answer:
// the attempts that pass a filter, and the yield per day and station.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/attempt.h"
#include "records/columns.h"

namespace records {

enum class OutcomeFilter { Any, Written, Failed, Code };

struct Filter {
  std::optional<Instant> from;  // attempts that started at or after
  std::optional<Instant> to;    // and before
  std::string build;
  std::string imageSha256;  // a prefix of the checksum, in hex
  std::string station;
  std::string port;
  OutcomeFilter outcome = OutcomeFilter::Any;
  int64_t outcomeCode = 0;  // with OutcomeFilter::Code
  int64_t limit = 0;        // 0: every attempt
};

enum class Dialect { Local, Server };

struct Question {
  std::string sql;  // parameters $1, $2... each once, in order
  std::vector<std::string> parameters;
  std::vector<ColumnKind> kinds;  // of the answer's columns
};

// Every column of the attempts that pass, oldest first, named by their JSON names.
Question ListQuestion(const Filter& filter, Dialect dialect);
// Per UTC day and station: attempts, written (outcome 0), failed and the yield in percent.
Question YieldQuestion(const Filter& filter, Dialect dialect);

// The server's table of attempts.
inline constexpr const char* kServerTable = "kestrel_attempts";

}  // namespace records
