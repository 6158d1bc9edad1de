// Port discovery on Windows: the present devices of the setup class "Ports", each with the port
// name of its hardware key and the friendly name Windows shows for it; when the system lists no
// such device, the registry's list of serial devices (HARDWARE\DEVICEMAP\SERIALCOMM).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// windows.h first: these two build on its types.
#include <cfgmgr32.h>
#include <setupapi.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "serial/discovery.h"
#include "serial/port_names.h"

namespace {

// Looked up at run time, so that a system without the configuration manager lists no port rather
// than failing to start.
using OpenDevNodeKey = CONFIGRET(WINAPI*)(DEVINST, REGSAM, ULONG, REGDISPOSITION, PHKEY, ULONG);
// The adapter's facts sit in the instance ids of the port's device and of those above it.
using GetParent = CONFIGRET(WINAPI*)(PDEVINST, DEVINST, ULONG);
using GetDeviceId = CONFIGRET(WINAPI*)(DEVINST, PSTR, ULONG, ULONG);

// One listing's hold on the configuration manager and its place in the list of devices.
struct DiscoveryState {
  HMODULE configManager = nullptr;
  OpenDevNodeKey openKey = nullptr;
  GetParent getParent = nullptr;  // null: the adapter's facts stay unknown
  GetDeviceId getDeviceId = nullptr;
  DWORD devicePosition = 0;  // the next device of the current list
};

constexpr const char* PortsClass = "Ports";
constexpr const char* DeviceMapKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
// Six characters (up to COM257) and the terminator; a longer name cannot be read and ends the
// enumeration. One byte more than the system may fill keeps a name stored without terminator
// terminated.
constexpr DWORD PortNameBytes = 7;
constexpr DWORD FriendlyNameBytes = 300;
// The port's device, the device above it and the one above that: FTDI's bus device sits between
// a port and its USB device.
constexpr int AdapterLevels = 3;
// The longest value name the registry allows, with its terminator.
constexpr DWORD ValueNameBytes = 16384;

using PortNameBuffer = std::array<char, PortNameBytes + 1>;
using FriendlyNameBuffer = std::array<char, FriendlyNameBytes + 1>;

void UnloadConfigManager(DiscoveryState& state) {
  if (state.configManager) FreeLibrary(state.configManager);
  state.configManager = nullptr;
  state.openKey = nullptr;
  state.getParent = nullptr;
  state.getDeviceId = nullptr;
}

template <typename Function>
Function Lookup(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

bool LoadConfigManager(DiscoveryState& state) {
  if (state.openKey) return true;
  state.configManager = LoadLibraryA("cfgmgr32");
  if (!state.configManager) return false;
  state.openKey = Lookup<OpenDevNodeKey>(state.configManager, "CM_Open_DevNode_Key");
  state.getParent = Lookup<GetParent>(state.configManager, "CM_Get_Parent");
  state.getDeviceId = Lookup<GetDeviceId>(state.configManager, "CM_Get_Device_IDA");
  if (!state.openKey) {
    UnloadConfigManager(state);
    return false;
  }
  state.devicePosition = 0;
  return true;
}

// The present devices of the first setup class called "Ports", or INVALID_HANDLE_VALUE.
HDEVINFO BeginPortEnumeration(DiscoveryState& state) {
  DWORD count = 0;
  SetupDiClassGuidsFromNameA(PortsClass, nullptr, 0, &count);
  if (count < 1) return INVALID_HANDLE_VALUE;
  std::vector<GUID> classes(count);
  if (!SetupDiClassGuidsFromNameA(PortsClass, classes.data(), count, &count)) {
    return INVALID_HANDLE_VALUE;
  }
  HDEVINFO list = SetupDiGetClassDevsA(&classes[0], nullptr, nullptr, DIGCF_PRESENT);
  state.devicePosition = 0;
  return list;
}

// A device without a friendly name, or with one too long for the buffer, has an empty one.
void ReadFriendlyName(HDEVINFO list, SP_DEVINFO_DATA& device, FriendlyNameBuffer& friendlyName) {
  friendlyName.fill('\0');
  if (!SetupDiGetDeviceRegistryPropertyA(list, &device, SPDRP_FRIENDLYNAME, nullptr,
                                         reinterpret_cast<BYTE*>(friendlyName.data()),
                                         FriendlyNameBytes, nullptr)) {
    friendlyName.fill('\0');
  }
}

// The ids come from the port's own device; the serial number, where that has none, from a device
// above it with the same ids (FTDI's bus device, the composite device above a CDC interface).
PortAdapter ReadAdapter(const DiscoveryState& state, HDEVINFO list, SP_DEVINFO_DATA& device) {
  PortAdapter adapter;
  DEVINST node = device.DevInst;
  for (int level = 0; level < AdapterLevels && state.getParent && state.getDeviceId; ++level) {
    std::array<char, MAX_DEVICE_ID_LEN + 1> id{};
    if (state.getDeviceId(node, id.data(), MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) break;
    const PortAdapter found = AdapterOfInstanceId(id.data());
    if (level == 0) {
      adapter = found;
    } else if (found.vendorId == adapter.vendorId && found.productId == adapter.productId) {
      adapter.serialNumber = found.serialNumber;
    }
    if (adapter.vendorId.empty() || !adapter.serialNumber.empty() ||
        state.getParent(&node, node, 0) != CR_SUCCESS) {
      break;
    }
  }
  std::array<char, FriendlyNameBytes + 1> service{};
  if (SetupDiGetDeviceRegistryPropertyA(list, &device, SPDRP_SERVICE, nullptr,
                                        reinterpret_cast<BYTE*>(service.data()), FriendlyNameBytes,
                                        nullptr)) {
    adapter.driver = service.data();
  }
  return adapter;
}

// 1 an entry was produced; 0 the list ended, or a device whose port cannot be read or numbered
// ended it; -1 no list or no place for the name. Devices of the class that are not COM ports
// (parallel ports) are passed over.
int32_t NextSerialPort(DiscoveryState& state, HDEVINFO list, PortNameBuffer* portName,
                       FriendlyNameBuffer* friendlyName, PortAdapter* adapter = nullptr) {
  if (!list || !portName) return -1;
  portName->fill('\0');
  if (!LoadConfigManager(state)) return 0;
  PortNameBuffer name;
  FriendlyNameBuffer description;
  SP_DEVINFO_DATA found{};
  for (;;) {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiEnumDeviceInfo(list, state.devicePosition, &device)) {
      UnloadConfigManager(state);
      return 0;
    }
    HKEY key = nullptr;
    if (state.openKey(device.DevInst, KEY_QUERY_VALUE, 0, RegDisposition_OpenExisting, &key,
                      CM_REGISTRY_HARDWARE) != CR_SUCCESS) {
      return 0;
    }
    name.fill('\0');
    DWORD size = PortNameBytes;
    LONG nameRead = RegQueryValueExA(key, "portname", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(name.data()), &size);
    ReadFriendlyName(list, device, description);
    RegCloseKey(key);
    if (nameRead != ERROR_SUCCESS) return 0;
    ++state.devicePosition;
    if (HasComPrefix(name.data())) {
      found = device;
      break;
    }
  }
  // COM0 or a name without a number ends the enumeration rather than being passed over.
  if (std::strtol(name.data() + 3, nullptr, 10) < 1) {
    UnloadConfigManager(state);
    return 0;
  }
  *portName = name;
  if (friendlyName) *friendlyName = description;
  if (adapter) *adapter = ReadAdapter(state, list, found);
  return 1;
}

bool EndPortEnumeration(HDEVINFO list) {
  return SetupDiDestroyDeviceInfoList(list);
}

// In the order the system enumerates the devices.
std::vector<SerialPortEntry> ListPresentDevices() {
  std::vector<SerialPortEntry> ports;
  DiscoveryState state;
  HDEVINFO list = BeginPortEnumeration(state);
  PortNameBuffer portName;
  FriendlyNameBuffer friendlyName;
  PortAdapter adapter;
  while (NextSerialPort(state, list, &portName, &friendlyName, &adapter) == 1) {
    ports.push_back({friendlyName.data(), portName.data(), adapter});
  }
  EndPortEnumeration(list);
  UnloadConfigManager(state);
  return ports;
}

// The registry's list names each port's device ("\Device\Serial0" = "COM1") but has no friendly
// name; the device's own name stands in for it: "Serial0 (COM1)". Values that are not a COMn text
// are passed over. The order of a key's values means nothing (Wine gives them sorted by name), so
// the ports come in COM order.
std::vector<SerialPortEntry> ListSerialComm(HKEY root, const std::string& path) {
  std::vector<SerialPortEntry> ports;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return ports;
  std::vector<char> deviceName(ValueNameBytes);
  PortNameBuffer portName;
  for (DWORD position = 0;; ++position) {
    DWORD nameSize = ValueNameBytes;
    DWORD type = REG_NONE;
    DWORD size = PortNameBytes;
    portName.fill('\0');
    LONG result = RegEnumValueA(key, position, deviceName.data(), &nameSize, nullptr, &type,
                                reinterpret_cast<BYTE*>(portName.data()), &size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    const std::string port = portName.data();
    if (PortIndexFromName(port) < 0) continue;
    const std::string device(deviceName.data(), nameSize);
    const size_t separator = device.find_last_of('\\');
    const std::string shortName =
        separator == std::string::npos ? device : device.substr(separator + 1);
    ports.push_back({shortName + " (" + port + ")", port});
  }
  RegCloseKey(key);
  std::stable_sort(ports.begin(), ports.end(),
                   [](const SerialPortEntry& a, const SerialPortEntry& b) {
                     return PortIndexFromName(a.portName) < PortIndexFromName(b.portName);
                   });
  return ports;
}

}  // namespace

std::vector<SerialPortEntry> ListSerialPorts(const SystemPlaces& places) {
  if (!places.serialCommKey.empty()) return ListSerialComm(HKEY_CURRENT_USER, places.serialCommKey);
  std::vector<SerialPortEntry> ports = ListPresentDevices();
  if (ports.empty()) ports = ListSerialComm(HKEY_LOCAL_MACHINE, DeviceMapKey);
  return ports;
}
