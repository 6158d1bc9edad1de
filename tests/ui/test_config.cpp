// The test build: its identity lives in a buffer the tests rewrite between cases.
#include "tests/ui/test_config.h"

#include <cstdio>

#include "app/build_config.h"
#include "configs/example_family.h"
#include "images/image_data.h"

namespace {

char identity[64] = "KST CB 02.07.01.05";

}  // namespace

void SetTestIdentity(const char* text) {
  std::snprintf(identity, sizeof identity, "%s", text);
}

constinit const BuildConfig TheBuildConfig = ExampleFamilyConfig(
    identity, "KST22 02.07", "K7Q2M9P4TR8WZ1A", 0x5A, "Jul 19 2021", "08:33:26");

namespace {

const uint8_t noBytes[1] = {0};

}  // namespace

// One placeholder: a slot that carries no image, as the image tool writes for an empty one.
const ImageDataSet ImageDataSets[] = {{0, 0, noBytes, 1, noBytes, 0, noBytes, 0, 1, 0, 0}};
const int ImageDataSetCount = 1;
