// The image catalogue of the version dialog: which carried images it lists and how each line
// names the device, board, connector and preparation the image records for itself.
#include "images/catalogue.h"

#include <cstdio>

#include "images/chip_layout.h"
#include "images/names.h"
#include "images/region_table.h"

namespace {

constexpr const char* Header = "Device - Print          - Preparation";
constexpr const char* Rule = "-------------------------------------";

// A group lists its row-0 image when there is one, else its board-specific images in order.
struct CatalogueGroup {
  const char* deviceLabel;
  uint8_t column;
  ChipFamily family;
  uint8_t boardRows[8];  // ends at the first 0: row 0 is never a board-specific row
};

// clang-format off
constexpr CatalogueGroup Groups[] = {
  {"24HJ64", 6, ChipFamily::Pic24, {5, 6, 7, 8, 11, 16, 19}},
  {"2580  ", 1, ChipFamily::Pic18, {2, 4, 5, 6}},
  {"258   ", 0, ChipFamily::Pic18, {2, 4, 5, 6}},
  {"2480  ", 2, ChipFamily::Pic18, {}},
  {"248   ", 3, ChipFamily::Pic18, {}},
  {"2320  ", 4, ChipFamily::Pic18, {}},
  {"24J10 ", 5, ChipFamily::Pic18, {}},
};
// clang-format on

constexpr int32_t FirstBoard = 1;
constexpr int32_t LastBoard = 32;
constexpr uint8_t ResFlag = 0x80;
constexpr uint8_t PreparationRowMask = 0x6F;
constexpr int8_t FirstLateLine = 6;  // from this line on an unknown board shows as "UNK"

bool HoldsImage(const RegionDescriptor& record) {
  return record.programSize > 1;
}

// Unscrambled with the key of address 0, whatever the record's plain flag. A byte beyond a short
// image reads as erased flash.
uint8_t ImageCode(const RegionDescriptor& record, int32_t offset) {
  const uint8_t stored = offset < record.programSize ? record.programBytes[offset] : 0xFF;
  return stored ^ ScrambleKey(0, ScramblingEnabled);
}

void AddImageLine(std::vector<std::string>& lines, int8_t& lineNumber, const CatalogueGroup& group,
                  const RegionDescriptor& record) {
  const int32_t offset = FamilyFacts(group.family).imageCodesOffset;
  lines.push_back(CatalogueLine(lineNumber, group.deviceLabel,
                                static_cast<int8_t>(ImageCode(record, offset)),
                                ImageCode(record, offset + 1)));
  ++lineNumber;
}

}  // namespace

std::string CatalogueLine(int8_t lineNumber, const char* deviceLabel, int8_t printIndex,
                          uint8_t preparationCode) {
  const char* board = PrintNames(2);
  const char* connector = ConnectorNames(2);
  const char* preparation = "UNKNOWN";
  const char* res = " ";
  if (printIndex >= FirstBoard && printIndex <= LastBoard) {
    board = PrintNames(printIndex);
    connector = ConnectorNames(printIndex);
    if (preparationCode & ResFlag) res = "RES";
    const int row = preparationCode & PreparationRowMask;
    if (row >= 1 && row < PreparationNameRows) preparation = PreparationNames(row);
  } else if (lineNumber >= FirstLateLine) {
    board = PrintNames(0);
    connector = ConnectorNames(3);
  }
  char line[256];
  std::snprintf(line, sizeof line, "%s - %s[%s] - %s  %s[Code:%02x]",
                deviceLabel ? deviceLabel : "", board, connector, preparation, res,
                preparationCode);
  return line;
}

std::vector<std::string> CatalogueLines(const RegionTable& table) {
  std::vector<std::string> lines = {Header, Rule};
  int8_t lineNumber = 0;
  for (const CatalogueGroup& group : Groups) {
    const RegionDescriptor& general = table.At(0, group.column);
    if (HoldsImage(general)) {
      AddImageLine(lines, lineNumber, group, general);
      continue;
    }
    for (const uint8_t* row = group.boardRows; *row != 0; ++row) {
      const RegionDescriptor& record = table.At(*row, group.column);
      if (HoldsImage(record)) AddImageLine(lines, lineNumber, group, record);
    }
  }
  return lines;
}
