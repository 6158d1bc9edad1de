// Port discovery on Windows under Wine, whose SetupAPI lists no ports: the registry's list of
// serial devices is what it shows, from the system's device map or from a list of the test's own.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// windows.h first: the rest may use its types.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "serial/discovery.h"
#include "serial/discovery_win32.h"

// Beside the entry type, where the test framework finds them.
bool operator==(const SerialPortEntry& a, const SerialPortEntry& b) {
  return a.friendlyName == b.friendlyName && a.portName == b.portName;
}

void PrintTo(const SerialPortEntry& entry, std::ostream* out) {
  *out << "{\"" << entry.friendlyName << "\", \"" << entry.portName << "\"}";
}

namespace {

constexpr const char* TestKey = "Software\\KestrelTests\\SERIALCOMM";
constexpr const char* TestKeyParent = "Software\\KestrelTests";

class DiscoveryWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDiscovery();
    RegDeleteTreeA(HKEY_CURRENT_USER, TestKeyParent);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, TestKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    if (key) RegCloseKey(key);
    RegDeleteTreeA(HKEY_CURRENT_USER, TestKeyParent);
    ResetDiscovery();
  }
  void Put(const char* device, const std::string& port, DWORD type = REG_SZ) {
    ASSERT_EQ(RegSetValueExA(key, device, 0, type, reinterpret_cast<const BYTE*>(port.c_str()),
                             static_cast<DWORD>(port.size() + 1)),
              ERROR_SUCCESS);
  }

  HKEY key = nullptr;
};

TEST_F(DiscoveryWin32, AnEmptyListHasNoPorts) {
  UseSerialCommKey(TestKey);
  EXPECT_TRUE(ListSerialPorts().empty());
  UseSerialCommKey("Software\\KestrelTests\\Missing");
  EXPECT_TRUE(ListSerialPorts().empty());
}

TEST_F(DiscoveryWin32, ListsTheComPortsInComOrderUnderTheirDevicesNames) {
  Put("\\Device\\VCP0", "COM5");
  Put("\\Device\\Serial0", "COM1");
  Put("\\Device\\Parallel0", "LPT1");
  Put("\\Device\\Zero", "COM0");
  Put("\\Device\\Long", "COM1000");
  Put("\\Device\\Beyond", "COM258");
  Put("\\Device\\Word", "COM6", REG_BINARY);
  Put("\\Device\\Lower", "com7");
  Put("Silabser0", "COM257");
  UseSerialCommKey(TestKey);
  const std::vector<SerialPortEntry> expected = {
      {"Serial0 (COM1)", "COM1"},
      {"VCP0 (COM5)", "COM5"},
      {"Lower (com7)", "com7"},
      {"Silabser0 (COM257)", "COM257"},
  };
  EXPECT_EQ(ListSerialPorts(), expected);
}

// Under Wine SetupAPI has no ports, so the system's own listing is its device map.
TEST_F(DiscoveryWin32, WithoutPresentDevicesTheSystemsDeviceMapIsListed) {
  HKEY map = nullptr;
  std::vector<std::string> mapped;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                    &map) == ERROR_SUCCESS) {
    char name[256];
    char port[16];
    for (DWORD position = 0;; ++position) {
      DWORD nameSize = sizeof name;
      DWORD portSize = sizeof port;
      if (RegEnumValueA(map, position, name, &nameSize, nullptr, nullptr,
                        reinterpret_cast<BYTE*>(port), &portSize) != ERROR_SUCCESS) {
        break;
      }
      mapped.push_back(port);
    }
    RegCloseKey(map);
  }
  std::vector<std::string> listed;
  for (const SerialPortEntry& entry : ListSerialPorts()) listed.push_back(entry.portName);
  std::sort(mapped.begin(), mapped.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, mapped);
}

}  // namespace
