// Board (print), connector and preparation names by the one-byte codes of devices and images; the
// maker's own board and preparation names come from the build configuration.
#include "images/names.h"

#include "app/build_config.h"

namespace {

// Null rows name the maker's boards and are taken from the build configuration.
constexpr const char* FixedPrintNames[PrintNameRows] = {
    "UNK",   "UNK",   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "27",
    "28",    "29",    "30",    "31",    "32",    nullptr};

constexpr const char* Connectors[PrintNameRows] = {
    "UNK",   "UNK",   "14PIN", "16PIN", "16PIN", "16PIN", "16PIN", "16PIN", "16PIN",
    "16PIN", "16PIN", "16PIN", "16PIN", "16PIN", "DB9",   "16PIN", "16PIN", "16PIN",
    "16PIN", "16PIN", "RJ45",  "6PIN",  "16PIN", "16PIN", "16PIN", "14PIN", "16PIN",
    "16PIN", "16PIN", "16PIN", "16PIN", "16PIN", "16PIN"};

// Rows 8 and 9 are the build's own preparations.
constexpr const char* FixedPreparations[PreparationNameRows] = {
    "UNK", "CAN+SPI", "", "RES", "CAN", "SRV", "2RES", "CDC", nullptr, nullptr, "ETH0"};

constexpr int FirstBoardRow = 2;
constexpr int LastBoardRow = 25;
constexpr int BoardRow32 = 32;
constexpr int PrintNameFallbackRow = 2;

// A missing configuration text shows as empty rather than ending the program.
const char* Text(const char* configured) {
  return configured ? configured : "";
}

// A row outside a table reads as its row 0, "UNK".
bool InRange(int row, int rows) {
  return row >= 0 && row < rows;
}

}  // namespace

const char* PrintNames(int row) {
  if (!InRange(row, PrintNameRows)) row = 0;
  if (row >= FirstBoardRow && row <= LastBoardRow) {
    return Text(TheBuildConfig.boardNames[row - FirstBoardRow]);
  }
  if (row == BoardRow32) return Text(TheBuildConfig.boardName32);
  return FixedPrintNames[row];
}

const char* ConnectorNames(int row) {
  return Connectors[InRange(row, PrintNameRows) ? row : 0];
}

const char* PreparationNames(int row) {
  if (!InRange(row, PreparationNameRows)) row = 0;
  if (row == 8) return Text(TheBuildConfig.preparationName8);
  if (row == 9) return Text(TheBuildConfig.preparationName9);
  return FixedPreparations[row];
}

const char* PrintName(int32_t printIndex) {
  return PrintNames(printIndex >= 1 && printIndex < PrintNameRows ? printIndex
                                                                  : PrintNameFallbackRow);
}
