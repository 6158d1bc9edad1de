// Port discovery on Windows under Wine: present devices of the "Ports" class that the test
// installs in the prefix, with the rules on their port names; and, where the system has no such
// device (Wine has none of its own), the registry's list of serial devices, from the system's
// device map or from a list of the test's own.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// windows.h first: the rest build on its types; initguid.h makes devguid.h define the class.
#include <initguid.h>
// After initguid.h.
#include <cfgmgr32.h>
#include <devguid.h>
#include <gtest/gtest.h>
#include <setupapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "serial/discovery.h"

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

// Discovery of the ports of a key of the current user's branch alone.
SystemPlaces InKey(const char* key) {
  SystemPlaces places;
  places.serialCommKey = key;
  return places;
}

class DiscoveryWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, TestKeyParent);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, TestKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    if (key) RegCloseKey(key);
    RegDeleteTreeA(HKEY_CURRENT_USER, TestKeyParent);
  }
  void Put(const char* device, const std::string& port, DWORD type = REG_SZ) {
    ASSERT_EQ(RegSetValueExA(key, device, 0, type, reinterpret_cast<const BYTE*>(port.c_str()),
                             static_cast<DWORD>(port.size() + 1)),
              ERROR_SUCCESS);
  }

  HKEY key = nullptr;
};

TEST_F(DiscoveryWin32, AnEmptyListHasNoPorts) {
  EXPECT_TRUE(ListSerialPorts(InKey(TestKey)).empty());
  EXPECT_TRUE(ListSerialPorts(InKey("Software\\KestrelTests\\Missing")).empty());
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
  const std::vector<SerialPortEntry> expected = {
      {"Serial0 (COM1)", "COM1"},
      {"VCP0 (COM5)", "COM5"},
      {"Lower (com7)", "com7"},
      {"Silabser0 (COM257)", "COM257"},
  };
  EXPECT_EQ(ListSerialPorts(InKey(TestKey)), expected);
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

// Devices of the "Ports" class, root-enumerated and described as the test's own, so that the
// test removes only what it made.
class PresentPorts : public ::testing::Test {
 protected:
  static constexpr const char* Description = "Kestrel test port";

  void SetUp() override {
    devices = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
    RemoveLeftovers();
  }
  void TearDown() override {
    for (SP_DEVINFO_DATA& device : made) SetupDiRemoveDevice(devices, &device);
    SetupDiDestroyDeviceInfoList(devices);
  }
  // A device whose hardware key holds the port name; without a friendly name when null.
  void Add(const char* portName, const char* friendlyName) {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    ASSERT_TRUE(SetupDiCreateDeviceInfoA(devices, "PORTS", &GUID_DEVCLASS_PORTS, Description,
                                         nullptr, DICD_GENERATE_ID, &device));
    ASSERT_TRUE(SetupDiRegisterDeviceInfo(devices, &device, 0, nullptr, nullptr, nullptr));
    made.push_back(device);
    if (friendlyName) {
      ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyA(
          devices, &device, SPDRP_FRIENDLYNAME, reinterpret_cast<const BYTE*>(friendlyName),
          static_cast<DWORD>(std::strlen(friendlyName) + 1)));
    }
    HKEY key =
        SetupDiCreateDevRegKeyA(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    ASSERT_NE(key, INVALID_HANDLE_VALUE);
    RegSetValueExA(key, "PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName),
                   static_cast<DWORD>(std::strlen(portName) + 1));
    RegCloseKey(key);
  }
  // Wine's configuration manager reports success without opening a device's key, so that
  // discovery can read no port name there: its present devices list nothing.
  bool ConfigurationManagerOpensKeys() {
    HKEY key = nullptr;
    if (CM_Open_DevNode_Key(made.at(0).DevInst, KEY_QUERY_VALUE, 0, RegDisposition_OpenExisting,
                            &key, CM_REGISTRY_HARDWARE) != CR_SUCCESS) {
      return false;
    }
    const bool opened =
        RegQueryValueExA(key, "PortName", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    if (opened) RegCloseKey(key);
    return opened;
  }
  void RemoveLeftovers() {
    HDEVINFO present = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, "ROOT", nullptr, 0);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD position = 0; SetupDiEnumDeviceInfo(present, position, &device);) {
      char description[64] = {};
      SetupDiGetDeviceRegistryPropertyA(present, &device, SPDRP_DEVICEDESC, nullptr,
                                        reinterpret_cast<BYTE*>(description),
                                        sizeof description - 1, nullptr);
      if (std::string(description) == Description && SetupDiRemoveDevice(present, &device)) {
        continue;
      }
      ++position;
    }
    SetupDiDestroyDeviceInfoList(present);
  }

  HDEVINFO devices = INVALID_HANDLE_VALUE;
  std::vector<SP_DEVINFO_DATA> made;
};

TEST_F(PresentPorts, ListsTheComPortsInTheSystemsOrderWithTheirFriendlyNames) {
  Add("COM3", "Communications Port (COM3)");
  Add("LPT1", "Printer Port (LPT1)");
  Add("COM12", nullptr);
  Add("com7", "USB Serial Port (com7)");
  if (!ConfigurationManagerOpensKeys()) GTEST_SKIP() << "no device keys on this system (Wine)";
  const std::vector<SerialPortEntry> expected = {
      {"Communications Port (COM3)", "COM3"},
      {"", "COM12"},
      {"USB Serial Port (com7)", "com7"},
  };
  EXPECT_EQ(ListSerialPorts(), expected);
  EXPECT_EQ(ListSerialPorts(), expected) << "the next listing starts from the first device";
}

TEST_F(PresentPorts, APortNameWithoutANumberOrTooLongToReadEndsTheList) {
  for (const char* ending : {"COM0", "COMX", "COM1000"}) {
    SCOPED_TRACE(ending);
    TearDown();
    made.clear();
    SetUp();
    Add("COM2", "Communications Port (COM2)");
    Add(ending, "Odd port");
    Add("COM4", "Communications Port (COM4)");
    if (!ConfigurationManagerOpensKeys()) GTEST_SKIP() << "no device keys on this system (Wine)";
    const std::vector<SerialPortEntry> expected = {{"Communications Port (COM2)", "COM2"}};
    EXPECT_EQ(ListSerialPorts(), expected);
    EXPECT_EQ(ListSerialPorts(), expected) << "an enumeration that ended early starts again";
  }
}

}  // namespace
