// An answer of the records written out: aligned columns for a person, CSV, or JSON lines (one
// object per row, as the CLI's record lines).
#pragma once

#include <string>
#include <vector>

#include "records/columns.h"
#include "records/result.h"

namespace records {

// The columns named (all when none are), padded to their widest value, under their headings.
std::string AlignedText(const Table& table, const std::vector<std::string>& headings = {});
// RFC 4180: a heading line, then one line per row; a field with a comma, quote or line end
// quoted, its quotes doubled.
std::string CsvText(const Table& table);
// One JSON object per row, numbers and flags as such (by kinds, in column order), texts quoted.
std::string JsonLines(const Table& table, const std::vector<ColumnKind>& kinds);

}  // namespace records
