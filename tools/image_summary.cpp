// Names an image's board index and preparation code as the build names them, and warns about codes
// that an image may carry by accident: in compiler output the code bytes are instructions unless
// the maker put them there.
#include "tools/image_summary.h"

#include "images/names.h"
#include "tools/input_error.h"

namespace {

// Board indices that mean "any board": the programming run makes no suitability check.
constexpr uint8_t AnyBoard[] = {0, 255};
constexpr int FirstBuildBoard = 2;
constexpr int LastBuildBoard = 25;
constexpr int BuildBoard32 = 32;
constexpr uint8_t ResFlag = 0x80;
constexpr uint8_t PreparationRowMask = 0x6F;

bool IsAnyBoard(uint8_t index) {
  for (uint8_t any : AnyBoard) {
    if (index == any) return true;
  }
  return false;
}

bool IsBuildBoard(uint8_t index) {
  return (index >= FirstBuildBoard && index <= LastBuildBoard) || index == BuildBoard32;
}

// The name, or empty when the preparation has none.
std::string PreparationName(uint8_t code) {
  const int row = code & PreparationRowMask;
  if (row >= PreparationNameRows) return "";
  std::string name = PreparationNames(row);
  if (!name.empty() && (code & ResFlag)) name += ", RES";
  return name;
}

std::string Bytes(int32_t count, const char* what) {
  return count > 0 ? std::to_string(count) + " " + what + " bytes" : std::string("no ") + what;
}

}  // namespace

ImageSummary SummarizeImage(const ManifestEntry& entry, const BuiltImage& image) {
  ImageSummary summary;
  const uint8_t board = image.boardIndex;
  const uint8_t preparation = image.boardPreparation;
  const std::string preparationName = PreparationName(preparation);
  std::string codes = "board " + std::to_string(board);
  if (IsAnyBoard(board)) {
    codes += " (any board: the run checks neither board nor preparation)";
  } else {
    const std::string name = PrintNames(board < PrintNameRows ? board : 0);
    if (IsBuildBoard(board) && !name.empty()) {
      codes += " (" + name + ")";
    } else {
      summary.warnings.push_back(
          entry.namedAt + ": warning: the image claims board " + std::to_string(board) +
          ", which is none of the build's boards: devices of the build's boards will refuse it");
    }
    if (preparationName.empty()) {
      summary.warnings.push_back(entry.namedAt + ": warning: the image's preparation code " +
                                 Hex(preparation) + " has no name");
    }
  }
  codes += ", preparation " + Hex(preparation);
  if (!preparationName.empty()) codes += " (" + preparationName + ")";
  summary.line = entry.namedAt + ": chip " + std::to_string(entry.chipCode) + ", column " +
                 std::to_string(entry.column) + ", row " + std::to_string(entry.row) + ": " +
                 Bytes(static_cast<int32_t>(image.program.size()), "program") + ", " +
                 Bytes(image.eepromCount, "EEPROM") + "; " + codes;
  return summary;
}
