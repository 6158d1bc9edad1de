// Whether an image suits a device, over the board and preparation rules.
#include "engine/compatibility.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct Case {
  uint8_t devicePrint, devicePreparation, imagePrint, imagePreparation;
  bool suits;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << "device " << int(c.devicePrint) << "/0x" << std::hex << int(c.devicePreparation)
       << std::dec << ", image " << int(c.imagePrint) << "/0x" << std::hex
       << int(c.imagePreparation);
}

class Compatibility : public ::testing::TestWithParam<Case> {};

TEST_P(Compatibility, FollowsTheBoardAndPreparationRules) {
  const Case& c = GetParam();
  EXPECT_EQ(ImageSuitsDevice(c.devicePrint, c.devicePreparation, c.imagePrint, c.imagePreparation),
            c.suits);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Compatibility,
    ::testing::Values(Case{16, 1, 16, 1, true},       // same board and preparation
                      Case{16, 1, 32, 1, true},       // image 32 replaces board 16
                      Case{32, 1, 16, 1, false},      // but not the other way round
                      Case{5, 1, 6, 1, false},        // another board
                      Case{5, 3, 5, 0x84, true},      // preparation 3 takes any RES image
                      Case{5, 3, 5, 0x04, false},     // but not one without RES
                      Case{5, 0x81, 5, 0x85, true},   // both RES
                      Case{5, 0x11, 5, 0x14, true},   // bit 4 on both, 1 takes 4
                      Case{5, 0x11, 5, 0x04, false},  // bit 4 missing in the image
                      Case{5, 1, 5, 4, true}, Case{5, 1, 5, 2, false}, Case{5, 2, 5, 1, true},
                      Case{5, 2, 5, 4, true}, Case{5, 2, 5, 5, false}, Case{5, 5, 5, 4, true},
                      Case{5, 5, 5, 1, false},
                      Case{5, 4, 5, 0x24, false},   // 0x24 AND 0x6F is 0x24, not 4
                      Case{5, 6, 5, 0x16, true}));  // bit 4 on the image alone is ignored

}  // namespace
