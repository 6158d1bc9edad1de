// Writing an answer as aligned text, CSV or JSON lines.
#include "records/export.h"

#include <algorithm>

#include "app/json_text.h"

namespace records {

namespace {

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + CsvField(fields[i]);
  return line + "\r\n";
}

}  // namespace

std::string AlignedText(const Table& table, const std::vector<std::string>& headings) {
  std::vector<size_t> shown;
  for (size_t i = 0; i < table.headings.size(); ++i) {
    if (headings.empty() ||
        std::find(headings.begin(), headings.end(), table.headings[i]) != headings.end()) {
      shown.push_back(i);
    }
  }
  std::vector<size_t> widths;
  for (const size_t i : shown) {
    size_t width = table.headings[i].size();
    for (const auto& row : table.rows) width = std::max(width, row[i].size());
    widths.push_back(width);
  }
  const auto line = [&](const std::vector<std::string>& fields) {
    std::string text;
    for (size_t k = 0; k < shown.size(); ++k) {
      const std::string& field = fields[shown[k]];
      text += field;
      if (k + 1 < shown.size()) text += std::string(widths[k] - field.size() + 2, ' ');
    }
    return text + "\n";
  };
  std::string text = line(table.headings);
  for (const auto& row : table.rows) text += line(row);
  return text;
}

std::string CsvText(const Table& table) {
  std::string text = CsvLine(table.headings);
  for (const auto& row : table.rows) text += CsvLine(row);
  return text;
}

std::string JsonLines(const Table& table, const std::vector<ColumnKind>& kinds) {
  std::string text;
  for (const auto& row : table.rows) {
    JsonObject object;
    for (size_t i = 0; i < row.size(); ++i) {
      const char* name = table.headings[i].c_str();
      const ColumnKind kind = i < kinds.size() ? kinds[i] : ColumnKind::Text;
      if (kind == ColumnKind::Flag) {
        object.Flag(name, row[i] == "1");
      } else if ((kind == ColumnKind::Integer || kind == ColumnKind::Real) && !row[i].empty() &&
                 row[i] != "NaN" && row[i].find("Infinity") == std::string::npos) {
        object.Field(name, row[i]);
      } else {
        object.String(name, row[i]);
      }
    }
    text += object.Text() + "\n";
  }
  return text;
}

}  // namespace records
