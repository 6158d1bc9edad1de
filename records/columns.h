// The columns of an attempt's row, one table for the local store, the shared server, the queries
// and the exports: their names, kinds, the schema version that added them, and their text form.
#pragma once

#include <string>
#include <vector>

#include "records/attempt.h"

namespace records {

enum class ColumnKind { Text, Integer, Real, Flag, Time };

struct Column {
  const char* sqlName;   // "image_sha256"
  const char* jsonName;  // "imageSha256": the name of the CLI's record lines, in exports
  ColumnKind kind;
  int sinceVersion;  // the local schema version that added the column
};

// Every column in row order; the attempt id comes first.
const std::vector<Column>& Columns();

// A real in the fewest digits that read back as the same number, as the server writes it.
std::string RealText(double value);
// A column's value as text: integers and flags in decimal, reals by RealText, times in
// UtcText's form. The same text goes to the server and to the exports.
std::string ValueText(const Attempt& attempt, const Column& column);
// Sets a column from ValueText's form; false (and the attempt unchanged) when the text is not
// of the column's kind.
bool SetValue(Attempt& attempt, const Column& column, const std::string& text);

// The values of all columns, in Columns() order, and back; FromValues is false when a value does
// not read or the count differs.
std::vector<std::string> ToValues(const Attempt& attempt);
bool FromValues(const std::vector<std::string>& values, Attempt& attempt);

}  // namespace records
