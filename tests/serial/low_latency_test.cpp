// Opening a port asks its driver for low latency through the driver's serial settings, keeps the
// driver's other settings, and opens all the same when the driver has no such settings or
// refuses them (a pseudo-terminal, a UART without the flag).
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "pty_ports.h"
#include "serial/low_latency_linux.h"
#include "serial/port_table.h"

namespace {

class FakeDriver : public SerialDriverCalls {
 public:
  int Get(int, serial_struct& settings) override {
    settings = {};
    settings.flags = flags;
    return Refuse(getRefused);
  }
  int Set(int, const serial_struct& settings) override {
    set.push_back(settings.flags);
    return Refuse(setRefused);
  }

  int flags = 0;
  bool getRefused = false;
  bool setRefused = false;
  std::vector<int> set;  // the flags of every setting asked for

 private:
  static int Refuse(bool refused) {
    if (!refused) return 0;
    errno = ENOTTY;
    return -1;
  }
};

struct DriverCase {
  const char* name;
  int flags;
  bool getRefused;
  bool setRefused;
  std::vector<int> expectedSets;
};

TEST(LowLatency, OpeningAPortAsksTheDriverAndOpensWhateverItAnswers) {
  const DriverCase cases[] = {
      {"asked, other flags kept",
       ASYNC_SKIP_TEST,
       false,
       false,
       {ASYNC_SKIP_TEST | ASYNC_LOW_LATENCY}},
      {"already low", ASYNC_LOW_LATENCY, false, false, {}},
      {"no serial settings", 0, true, false, {}},
      {"flag refused", 0, false, true, {ASYNC_LOW_LATENCY}},
  };
  for (const DriverCase& c : cases) {
    PtyPorts ports;
    ports.Add(0);
    FakeDriver driver;
    driver.flags = c.flags;
    driver.getRefused = c.getRefused;
    driver.setRefused = c.setRefused;
    SystemPlaces places;
    places.driverCalls = &driver;
    SerialPorts table(places);
    EXPECT_NE(table.OpenPort(0, {115200, 0, 2, 8}), nullptr) << c.name;
    EXPECT_EQ(driver.set, c.expectedSets) << c.name;
  }
}

}  // namespace
