// The texts of the outcomes that have one of their own.
#include "engine/run_events.h"

namespace {

struct RunCodeTextRow {
  RunCode code;
  const char* text;
};

constexpr RunCodeTextRow RunCodeTexts[] = {
    {RunCode::NoResponse, " not Response "},
    {RunCode::UserAbort, " User Abort !! "},
    {RunCode::ChecksumError, " CHK Error !! "},
    {RunCode::RefusalOutOfOrder, " CHK Error !! "},
    {RunCode::RefusalTooLate, " CHK Error !! "},
    {RunCode::IncompatibleBootloader, " Incompatible Bootloader !! "},
};

}  // namespace

const char* RunCodeText(RunCode code) {
  for (const RunCodeTextRow& row : RunCodeTexts) {
    if (row.code == code) return row.text;
  }
  return "";
}
