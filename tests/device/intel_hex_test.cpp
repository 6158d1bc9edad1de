// Intel HEX output of sparse memory images.
#include "device/intel_hex.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string Hex(const std::vector<int16_t>& image) {
  std::ostringstream out;
  WriteIntelHex(out, image);
  return out.str();
}

TEST(IntelHex, WritesRunsOfWrittenBytesInRecordsOfSixteen) {
  std::vector<int16_t> image(0x30, -1);
  for (int i = 0; i < 18; ++i) image[i] = static_cast<int16_t>(i);
  image[0x20] = 0xAB;
  EXPECT_EQ(Hex(image),
            ":10000000000102030405060708090A0B0C0D0E0F78\n"
            ":020010001011CD\n"
            ":01002000AB34\n"
            ":00000001FF\n");
}

TEST(IntelHex, AddressesAbove64KiBGetAnExtendedLinearAddress) {
  std::vector<int16_t> image(0x10002, -1);
  image[0xFFFF] = 0x01;
  image[0x10000] = 0x02;
  image[0x10001] = 0x03;
  EXPECT_EQ(Hex(image),
            ":01FFFF000100\n"
            ":020000040001F9\n"
            ":020000000203F9\n"
            ":00000001FF\n");
}

TEST(IntelHex, AnEmptyImageIsJustTheEndRecord) {
  EXPECT_EQ(Hex({-1, -1}), ":00000001FF\n");
}

}  // namespace
