// Writes the generated C++ source that defines a build's image data sets (images/image_data.h)
// from the built images.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/image_builder.h"

void WriteImageSource(std::ostream& out, const std::vector<BuiltImage>& images,
                      const std::string& manifestName);
