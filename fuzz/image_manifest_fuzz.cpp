// Fuzz target of kestrel-image's manifest reader: any manifest is read or refused with an
// InputError, and every slot it yields lies in the region table, once, with a chip of its column.
#include <set>
#include <utility>

#include "fuzz/fuzz_check.h"
#include "images/chip_layout.h"
#include "images/region_table.h"
#include "tools/image_manifest.h"
#include "tools/input_error.h"

namespace {

void CheckEntry(const ManifestEntry& entry, const std::string& manifest) {
  FUZZ_CHECK(entry.row < RegionRows && entry.column < RegionColumns);
  FUZZ_CHECK(entry.namedAt.rfind(manifest + ":", 0) == 0);
  if (entry.placeholder) {
    FUZZ_CHECK(entry.programHex.empty() && entry.tailHex.empty() && !entry.plain);
    return;
  }
  const ChipInfo* chip = FindChip(entry.chipCode);
  FUZZ_CHECK(chip != nullptr && chip->column == entry.column);
  FUZZ_CHECK(!entry.programHex.empty() && !entry.tailHex.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteFuzzFile("images.manifest", data, size);
  std::vector<ManifestEntry> entries;
  try {
    entries = ReadManifest(path);
  } catch (const InputError&) {
    return 0;
  }
  FUZZ_CHECK(!entries.empty());
  std::set<std::pair<int, int>> slots;
  for (const ManifestEntry& entry : entries) {
    CheckEntry(entry, path);
    FUZZ_CHECK(slots.insert({entry.row, entry.column}).second);
  }
  return 0;
}
