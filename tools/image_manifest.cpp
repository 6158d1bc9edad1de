// Reader of the image manifest: one region table slot per line, checked against the table's size
// and the chip table before any firmware file is read.
#include "tools/image_manifest.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "images/chip_layout.h"
#include "images/region_table.h"
#include "tools/file_access.h"
#include "tools/input_error.h"

namespace {

class LineParser {
 public:
  LineParser(const std::string& path, int line, const std::string& text)
      : path_(path), line_(line), words_(text) {}

  bool Next(std::string& word) { return static_cast<bool>(words_ >> word); }

  std::string Word(const char* what) {
    std::string word;
    if (!Next(word)) Fail(std::string("missing ") + what);
    return word;
  }

  int Number(const char* what, int lowest, int highest) {
    const std::string word = Word(what);
    size_t used = 0;
    int value = -1;
    try {
      value = std::stoi(word, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != word.size() || value < lowest || value > highest) {
      Fail(std::string(what) + " must be a number from " + std::to_string(lowest) + " to " +
           std::to_string(highest) + ", not '" + word + "'");
    }
    return value;
  }

  [[noreturn]] void Fail(const std::string& what) const { throw InputError(path_, line_, what); }

 private:
  const std::string& path_;
  int line_;
  std::istringstream words_;
};

void ReadImage(LineParser& parser, const std::filesystem::path& folder, ManifestEntry& entry) {
  entry.chipCode = static_cast<uint8_t>(parser.Number("chip code", 0, 255));
  const ChipInfo* chip = FindChip(entry.chipCode);
  if (!chip) parser.Fail("chip code " + std::to_string(entry.chipCode) + " is not supported");
  if (chip->column != entry.column) {
    parser.Fail("chip code " + std::to_string(entry.chipCode) + " belongs to column " +
                std::to_string(chip->column));
  }
  entry.programHex = (folder / parser.Word("program HEX file")).string();
  entry.tailHex = (folder / parser.Word("tail HEX file")).string();
  std::string option;
  while (parser.Next(option)) {
    if (option != "plain") parser.Fail("unknown image option '" + option + "'");
    entry.plain = true;
  }
}

void ReadPlaceholder(LineParser& parser, ManifestEntry& entry) {
  entry.placeholder = true;
  entry.eeprom = true;
  std::string option;
  while (parser.Next(option)) {
    if (option != "no-eeprom") parser.Fail("unknown placeholder option '" + option + "'");
    entry.eeprom = false;
  }
}

}  // namespace

std::vector<ManifestEntry> ReadManifest(const std::string& path) {
  std::istringstream in(ReadInputFile(path));
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::vector<ManifestEntry> entries;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    text = text.substr(0, text.find('#'));
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    LineParser slot(path, line, text);
    ManifestEntry entry{path + ":" + std::to_string(line), 0, 0, false, false, 0, {}, {}, false};
    entry.row = static_cast<uint8_t>(slot.Number("row", 0, RegionRows - 1));
    entry.column = static_cast<uint8_t>(slot.Number("column", 0, RegionColumns - 1));
    const auto same = [&](const ManifestEntry& e) {
      return e.row == entry.row && e.column == entry.column;
    };
    if (std::any_of(entries.begin(), entries.end(), same)) {
      slot.Fail("slot " + std::to_string(entry.row) + "/" + std::to_string(entry.column) +
                " is named twice");
    }
    const std::string kind = slot.Word("'image' or 'placeholder'");
    if (kind == "image") {
      ReadImage(slot, folder, entry);
    } else if (kind == "placeholder") {
      ReadPlaceholder(slot, entry);
    } else {
      slot.Fail("expected 'image' or 'placeholder', not '" + kind + "'");
    }
    entries.push_back(entry);
  }
  if (entries.empty()) throw InputError(path, line > 0 ? line : 1, "names no slot");
  return entries;
}
