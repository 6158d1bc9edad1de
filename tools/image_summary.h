// The line kestrel-image prints for every image it makes: where it goes, its sizes, and the board
// and preparation the programming run will read from it, with the build's names for them.
#pragma once

#include <string>
#include <vector>

#include "tools/image_builder.h"
#include "tools/image_manifest.h"

struct ImageSummary {
  std::string line;
  std::vector<std::string> warnings;  // codes the build cannot name
};

ImageSummary SummarizeImage(const ManifestEntry& entry, const BuiltImage& image);
