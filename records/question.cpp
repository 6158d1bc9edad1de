// Filters to SQL. The two databases differ only in the table's name and in how a time is kept:
// text in UTC in the local store, a timestamp on the server, read back in the same text form.
#include "records/question.h"

namespace records {

namespace {

const char* TableOf(Dialect dialect) {
  return dialect == Dialect::Local ? "attempts" : kServerTable;
}

std::string Quoted(const char* name) {
  return std::string("\"") + name + "\"";
}

std::string Selected(const Column& column, Dialect dialect) {
  if (column.kind == ColumnKind::Time && dialect == Dialect::Server) {
    return "to_char(" + Quoted(column.sqlName) +
           " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";
  }
  if (column.sqlName == std::string("id") && dialect == Dialect::Server) return "id::text";
  return Quoted(column.sqlName);
}

std::string Day(Dialect dialect) {
  return dialect == Dialect::Local ? "substr(start_utc, 1, 10)"
                                   : "to_char(start_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD')";
}

class Conditions {
 public:
  void Add(const std::string& test, const std::string& value) {
    parameters_.push_back(value);
    text_ +=
        (text_.empty() ? " WHERE " : " AND ") + test + "$" + std::to_string(parameters_.size());
  }
  void AddPlain(const std::string& test) { text_ += (text_.empty() ? " WHERE " : " AND ") + test; }
  const std::string& text() const { return text_; }
  std::vector<std::string>& parameters() { return parameters_; }

 private:
  std::string text_;
  std::vector<std::string> parameters_;
};

Conditions Where(const Filter& f) {
  Conditions where;
  if (f.from) where.Add("start_utc >= ", UtcText(*f.from));
  if (f.to) where.Add("start_utc < ", UtcText(*f.to));
  if (!f.build.empty()) where.Add("build = ", f.build);
  if (!f.imageSha256.empty()) where.Add("image_sha256 LIKE ", f.imageSha256 + "%");
  if (!f.station.empty()) where.Add("station = ", f.station);
  if (!f.port.empty()) where.Add("port = ", f.port);
  if (f.outcome == OutcomeFilter::Written) where.AddPlain("outcome = 0");
  if (f.outcome == OutcomeFilter::Failed) where.AddPlain("outcome <> 0");
  if (f.outcome == OutcomeFilter::Code)
    where.AddPlain("outcome = " + std::to_string(f.outcomeCode));
  return where;
}

}  // namespace

Question ListQuestion(const Filter& filter, Dialect dialect) {
  Question question;
  std::string list;
  for (const Column& column : Columns()) {
    list +=
        (list.empty() ? "" : ", ") + Selected(column, dialect) + " AS " + Quoted(column.jsonName);
    question.kinds.push_back(column.kind);
  }
  Conditions where = Where(filter);
  question.sql =
      "SELECT " + list + " FROM " + TableOf(dialect) + where.text() + " ORDER BY start_utc, id";
  if (filter.limit > 0) question.sql += " LIMIT " + std::to_string(filter.limit);
  question.parameters = where.parameters();
  return question;
}

Question YieldQuestion(const Filter& filter, Dialect dialect) {
  const std::string written = "sum(CASE WHEN outcome = 0 THEN 1 ELSE 0 END)";
  Conditions where = Where(filter);
  Question question;
  question.sql = "SELECT " + Day(dialect) + " AS day, station, count(*) AS attempts, " + written +
                 " AS written, count(*) - " + written + " AS failed, CAST(round(100.0 * " +
                 written + " / count(*), 1) AS DOUBLE PRECISION) AS yield FROM " +
                 TableOf(dialect) + where.text() + " GROUP BY 1, 2 ORDER BY 1, 2";
  question.parameters = where.parameters();
  question.kinds = {ColumnKind::Text,    ColumnKind::Text,    ColumnKind::Integer,
                    ColumnKind::Integer, ColumnKind::Integer, ColumnKind::Real};
  return question;
}

}  // namespace records
