// The machine line of a port's result and the table of all ports.
#include "cli/port_summary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "cli/text_output.h"

namespace {

constexpr const char* LineTag = "kestrel-port-summary";
constexpr char Separator = '\t';

// A device's text may hold anything; the line keeps one field per cell and one line.
std::string Cell(const std::string& text) {
  return ControlsReplaced(text, ' ');
}

std::string Decimal(double value, int places) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  return text;
}

std::string SecondsText(double seconds) {
  return Decimal(seconds, 1);
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, Separator)) fields.push_back(field);
  return fields;
}

bool ReadNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == 0;
}

}  // namespace

std::string SummaryLine(const PortSummary& s) {
  std::string line = LineTag;
  for (const std::string& field :
       {std::string(s.succeeded ? "1" : "0"), Cell(s.device), Cell(s.outcome),
        std::to_string(s.bytes), std::to_string(s.resends), SecondsText(s.seconds),
        Decimal(s.bytesPerSecond, 0), Decimal(s.wireShare, 3), Decimal(s.medianAnswerMs, 2)}) {
    line += Separator + field;
  }
  return line + '\n';
}

bool ReadSummaryLine(const std::string& line, PortSummary& summary) {
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::vector<std::string> fields = Fields(text);
  double bytes = 0, resends = 0, seconds = 0, rate = 0, share = 0, answer = 0;
  if (fields.size() != 10 || fields[0] != LineTag || (fields[1] != "0" && fields[1] != "1") ||
      !ReadNumber(fields[4], bytes) || !ReadNumber(fields[5], resends) ||
      !ReadNumber(fields[6], seconds) || !ReadNumber(fields[7], rate) ||
      !ReadNumber(fields[8], share) || !ReadNumber(fields[9], answer)) {
    return false;
  }
  summary.succeeded = fields[1] == "1";
  summary.device = fields[2];
  summary.outcome = fields[3];
  summary.bytes = static_cast<long>(bytes);
  summary.resends = static_cast<int>(resends);
  summary.seconds = seconds;
  summary.bytesPerSecond = rate;
  summary.wireShare = share;
  summary.medianAnswerMs = answer;
  return true;
}

std::string SummaryTable(const std::vector<PortSummary>& ports) {
  using Row = std::array<std::string, 9>;
  std::vector<Row> rows{
      {"port", "device", "outcome", "bytes", "resends", "seconds", "bytes/s", "wire", "answer ms"}};
  for (const PortSummary& p : ports) {
    rows.push_back({Cell(p.port), Cell(p.device), Cell(p.outcome), std::to_string(p.bytes),
                    std::to_string(p.resends), SecondsText(p.seconds), Decimal(p.bytesPerSecond, 0),
                    Decimal(p.wireShare * 100, 0) + "%", Decimal(p.medianAnswerMs, 1)});
  }
  std::array<size_t, 9> width{};
  for (const Row& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  }
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      // Texts to the left, figures to the right.
      const std::string pad(width[i] - row[i].size(), ' ');
      line += (i < 3 ? row[i] + pad : pad + row[i]) + (i + 1 < row.size() ? "  " : "");
    }
    table += line.substr(0, line.find_last_not_of(' ') + 1) + '\n';
  }
  return table;
}
