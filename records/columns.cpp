// The column table and the text form of each kind of value.
#include "records/columns.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <variant>

namespace records {

namespace {

using Member = std::variant<std::string Attempt::*, int64_t Attempt::*, double Attempt::*,
                            bool Attempt::*, Instant Attempt::*>;

struct Row {
  Column column;
  Member member;
};

// Version 2 added the figures of the line, which the CLI's record lines carried later too.
const std::vector<Row>& Rows() {
  using K = ColumnKind;
  static const std::vector<Row> rows = {
      // sql name             json name                 kind       since member
      {{"id", "id", K::Text, 1}, &Attempt::id},
      {{"start_utc", "start", K::Time, 1}, &Attempt::start},
      {{"end_utc", "end", K::Time, 1}, &Attempt::end},
      {{"station", "station", K::Text, 1}, &Attempt::station},
      {{"host", "host", K::Text, 1}, &Attempt::host},
      {{"operator_name", "operator", K::Text, 1}, &Attempt::operatorName},
      {{"program", "program", K::Text, 1}, &Attempt::program},
      {{"build", "build", K::Text, 1}, &Attempt::build},
      {{"version", "version", K::Text, 1}, &Attempt::version},
      {{"build_date", "buildDate", K::Text, 1}, &Attempt::buildDate},
      {{"port", "port", K::Text, 1}, &Attempt::port},
      {{"device", "device", K::Text, 1}, &Attempt::device},
      {{"adapter_vendor_id", "adapterVendorId", K::Text, 1}, &Attempt::adapterVendorId},
      {{"adapter_product_id", "adapterProductId", K::Text, 1}, &Attempt::adapterProductId},
      {{"adapter_serial", "adapterSerial", K::Text, 1}, &Attempt::adapterSerial},
      {{"chip_code", "chipCode", K::Integer, 1}, &Attempt::chipCode},
      {{"chip", "chip", K::Text, 1}, &Attempt::chip},
      {{"print_index", "printIndex", K::Integer, 1}, &Attempt::printIndex},
      {{"board", "board", K::Text, 1}, &Attempt::board},
      {{"preparation_code", "preparationCode", K::Integer, 1}, &Attempt::preparationCode},
      {{"bootloader_version", "bootloaderVersion", K::Integer, 1}, &Attempt::bootloaderVersion},
      {{"version_seen", "versionSeen", K::Flag, 1}, &Attempt::versionSeen},
      {{"release_text", "release", K::Text, 1}, &Attempt::release},
      {{"image_column", "imageColumn", K::Integer, 1}, &Attempt::imageColumn},
      {{"image_sha256", "imageSha256", K::Text, 1}, &Attempt::imageSha256},
      {{"program_bytes", "programBytes", K::Integer, 1}, &Attempt::programBytes},
      {{"eeprom_bytes", "eepromBytes", K::Integer, 1}, &Attempt::eepromBytes},
      {{"outcome", "outcome", K::Integer, 1}, &Attempt::outcome},
      {{"outcome_text", "outcomeText", K::Text, 1}, &Attempt::outcomeText},
      {{"resends", "resends", K::Integer, 1}, &Attempt::resends},
      {{"seconds", "seconds", K::Real, 1}, &Attempt::seconds},
      {{"baud", "baud", K::Integer, 2}, &Attempt::baud},
      {{"program_bytes_per_second", "programBytesPerSecond", K::Real, 2},
       &Attempt::programBytesPerSecond},
      {{"eeprom_bytes_per_second", "eepromBytesPerSecond", K::Real, 2},
       &Attempt::eepromBytesPerSecond},
      {{"wire_share", "wireShare", K::Real, 2}, &Attempt::wireShare},
      {{"median_answer_ms", "medianAnswerMs", K::Real, 2}, &Attempt::medianAnswerMs},
      {{"answers", "answers", K::Integer, 2}, &Attempt::answers},
  };
  return rows;
}

const Row& RowOf(const Column& column) {
  return Rows()[&column - &Columns()[0]];
}

bool ReadInteger(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long read = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  value = read;
  return true;
}

bool ReadReal(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double read = std::strtod(text.c_str(), &end);
  if (*end != '\0') return false;
  value = read;
  return true;
}

struct TextOf {
  const Attempt& a;
  std::string operator()(std::string Attempt::*m) const { return a.*m; }
  std::string operator()(int64_t Attempt::*m) const { return std::to_string(a.*m); }
  std::string operator()(bool Attempt::*m) const { return a.*m ? "1" : "0"; }
  std::string operator()(Instant Attempt::*m) const { return UtcText(a.*m); }
  std::string operator()(double Attempt::*m) const {
    // The spellings both strtod and the server read.
    if (std::isnan(a.*m)) return "NaN";
    if (std::isinf(a.*m)) return a.*m > 0 ? "Infinity" : "-Infinity";
    return RealText(a.*m);
  }
};

struct Setter {
  Attempt& a;
  const std::string& text;
  bool operator()(std::string Attempt::*m) const {
    a.*m = text;
    return true;
  }
  bool operator()(int64_t Attempt::*m) const { return ReadInteger(text, a.*m); }
  bool operator()(double Attempt::*m) const { return ReadReal(text, a.*m); }
  bool operator()(Instant Attempt::*m) const { return ParseUtc(text, a.*m); }
  bool operator()(bool Attempt::*m) const {
    if (text != "0" && text != "1") return false;
    a.*m = text == "1";
    return true;
  }
};

}  // namespace

std::string RealText(double value) {
  char text[40] = "";
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

const std::vector<Column>& Columns() {
  static const std::vector<Column> columns = [] {
    std::vector<Column> list;
    for (const Row& row : Rows()) list.push_back(row.column);
    return list;
  }();
  return columns;
}

std::string ValueText(const Attempt& attempt, const Column& column) {
  return std::visit(TextOf{attempt}, RowOf(column).member);
}

bool SetValue(Attempt& attempt, const Column& column, const std::string& text) {
  return std::visit(Setter{attempt, text}, RowOf(column).member);
}

std::vector<std::string> ToValues(const Attempt& attempt) {
  std::vector<std::string> values;
  for (const Column& column : Columns()) values.push_back(ValueText(attempt, column));
  return values;
}

bool FromValues(const std::vector<std::string>& values, Attempt& attempt) {
  if (values.size() != Columns().size()) return false;
  Attempt read;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!SetValue(read, Columns()[i], values[i])) return false;
  }
  attempt = read;
  return true;
}

}  // namespace records
