// Port discovery on Linux from the kernel's device tree: every COM index is looked up under its
// port-folder link first, then under the fixed device name, and kept when a device is behind it.
#include <sys/stat.h>

#include <array>
#include <filesystem>

#include "serial/discovery.h"
#include "serial/port_adapter_linux.h"
#include "serial/port_names.h"
#include "serial/port_paths_posix.h"
#include "serial/port_table.h"
#include "serial/sysfs_linux.h"

namespace fs = std::filesystem;

namespace {

// How far above a tty's device the USB device with its product string can sit: the port of a
// USB serial converter, its interface, the USB device.
constexpr int DescriptionLevels = 3;
// From Linux 6.5 the serial core puts devices of its own between a ttyS port and its UART: the
// tty's device is a port device (driver "port") under a controller device (driver "ctrl"), both
// on this bus. The UART, its driver and its description sit above them.
constexpr const char* SerialCoreBus = "serial-base";
// The 8250 driver registers ttyS ports for UARTs that may not exist; with no UART found it
// reports the port type 0 (unknown).
constexpr const char* PlaceholderDriver = "serial8250";
constexpr const char* UnknownPortType = "0";

// Descriptions of built-in ports, whose drivers give no product string.
struct DriverDescription {
  const char* driver;
  const char* description;
};
constexpr std::array<DriverDescription, 2> DriverDescriptions{
    {{"serial8250", "Communications Port"}, {"serial", "Communications Port"}}};

// The device of a tty's hardware: the tty's own device, or the first one above the serial core's.
fs::path HardwareDevice(const SystemPlaces& places, const std::string& name) {
  std::error_code error;
  fs::path device = fs::canonical(TtyFolder(places, name) / "device", error);
  if (error) return {};
  while (device.has_relative_path() && LinkedName(device, "subsystem") == SerialCoreBus) {
    device = device.parent_path();
  }
  return device;
}

std::string DriverName(const SystemPlaces& places, const std::string& name) {
  fs::path device = HardwareDevice(places, name);
  return device.empty() ? "" : LinkedName(device, "driver");
}

// A ttyS port needs a real UART behind its driver; USB and ACM ports exist only with their device.
bool DevicePresent(const SystemPlaces& places, const std::string& name) {
  if (!Exists(fs::path(places.devRoot) / name) || !Exists(TtyFolder(places, name) / "device")) {
    return false;
  }
  if (name.rfind("ttyS", 0) != 0) return true;
  std::string driver = DriverName(places, name);
  if (driver.empty()) return false;
  fs::path type = TtyFolder(places, name) / "type";
  return driver != PlaceholderDriver || (Exists(type) && FirstLine(type) != UnknownPortType);
}

std::string FindUpwards(fs::path folder, const char* file) {
  for (int level = 0; level < DescriptionLevels && !folder.empty(); ++level) {
    if (Exists(folder / file)) {
      std::string text = FirstLine(folder / file);
      if (!text.empty()) return text;
    }
    folder = folder.parent_path();
  }
  return "";
}

std::string Describe(const SystemPlaces& places, const std::string& name) {
  fs::path device = HardwareDevice(places, name);
  if (!device.empty()) {
    for (const char* file : {"product", "interface"}) {
      std::string text = FindUpwards(device, file);
      if (!text.empty()) return text;
    }
  }
  std::string driver = DriverName(places, name);
  for (const DriverDescription& known : DriverDescriptions) {
    if (driver == known.driver) return known.description;
  }
  return driver.empty() ? "Serial Port" : driver;
}

// A link's own device when it leads to a device node with a tty behind it, else where it leads.
bool DescribeLink(const SystemPlaces& places, const fs::path& link, std::string& description) {
  std::error_code error;
  fs::path target = fs::canonical(link, error);
  if (error) return false;
  std::string name = target.filename().string();
  if (target.parent_path() == fs::weakly_canonical(places.devRoot, error) &&
      Exists(TtyFolder(places, name))) {
    description = Describe(places, name);
  } else {
    description = "Port link to " + target.string();
  }
  return true;
}

// The port's description and the device it opens, when it is present.
bool FindPort(const SystemPlaces& places, int32_t index, std::string& description,
              std::string& device) {
  device = PortLinkPath(index);
  struct stat info;
  if (lstat(device.c_str(), &info) == 0) return DescribeLink(places, device, description);
  device = FixedDevicePath(index, places.devRoot);
  if (device.empty()) return false;
  std::string name = fs::path(device).filename().string();
  if (!DevicePresent(places, name)) return false;
  description = Describe(places, name);
  return true;
}

}  // namespace

std::vector<SerialPortEntry> ListSerialPorts(const SystemPlaces& places) {
  std::vector<SerialPortEntry> ports;
  for (int32_t index = 0; index <= MaxPortIndex; ++index) {
    std::string description, device;
    if (!FindPort(places, index, description, device)) continue;
    std::string name = PortName(index);
    ports.push_back({description + " (" + name + ")", name, AdapterOfDevice(places, device)});
  }
  return ports;
}
