// The Wine tests' main: says once what Wine cannot show, then runs the tests.
#include <gtest/gtest.h>

#include <cstdio>

namespace {

class WineLimits : public ::testing::Environment {
 public:
  void SetUp() override {
    std::printf(
        "Under Wine these Windows behaviours are not shown by the tests: DTR and RTS (the\n"
        "modem-line calls fail on a pseudo-terminal), port discovery through SetupAPI (Wine lists\n"
        "no ports there; it names them in HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM) and the\n"
        "exclusive open of a port (Wine does not enforce share mode 0).\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new WineLimits);
  return RUN_ALL_TESTS();
}
