// The adapters of ports on Linux: the USB device above a tty in the kernel's device tree, with
// its ids and serial number, the tty's driver, and the device's link in /dev/serial/by-id, which
// udev names after the adapter and not after its socket.
#include "serial/port_adapter_linux.h"

#include <filesystem>

#include "serial/port_table.h"
#include "serial/sysfs_linux.h"

namespace fs = std::filesystem;

namespace {

// The port of a USB serial converter, its interface, the USB device.
constexpr int UsbDeviceLevels = 3;

std::string TtyName(const std::string& device) {
  std::error_code error;
  const fs::path node = fs::canonical(device, error);
  return error ? "" : node.filename().string();
}

std::string StableLink(const SystemPlaces& places, const fs::path& node) {
  std::error_code error;
  for (const fs::directory_entry& link :
       fs::directory_iterator(fs::path(places.devRoot) / "serial/by-id", error)) {
    std::error_code broken;
    if (fs::canonical(link.path(), broken) == node && !broken) return link.path().string();
  }
  return "";
}

}  // namespace

PortAdapter AdapterOfDevice(const SystemPlaces& places, const std::string& device) {
  PortAdapter adapter;
  const std::string name = TtyName(device);
  std::error_code error;
  fs::path folder =
      name.empty() ? fs::path() : fs::canonical(TtyFolder(places, name) / "device", error);
  if (error || folder.empty()) return adapter;
  adapter.driver = LinkedName(folder, "driver");
  for (int level = 0; level < UsbDeviceLevels && folder.has_relative_path(); ++level) {
    if (Exists(folder / "idVendor")) {
      adapter.vendorId = FirstLine(folder / "idVendor");
      adapter.productId = FirstLine(folder / "idProduct");
      adapter.serialNumber = FirstLine(folder / "serial");
      break;
    }
    folder = folder.parent_path();
  }
  adapter.stablePath = StableLink(places, fs::canonical(device, error));
  return adapter;
}

PortAdapter PortAdapterOf(const SerialPorts& ports, int32_t index) {
  return AdapterOfDevice(ports.Places(), ports.PortDevicePath(index));
}

// The low-latency flag is asked for at every opening; a driver that does not take it leaves the
// timer to be lowered by hand. ftdi_sio keeps the timer in the port's device folder.
std::string LatencyCure(const SerialPorts& ports, int32_t index) {
  const std::string name = TtyName(ports.PortDevicePath(index));
  const bool usb = name.rfind("ttyUSB", 0) == 0;
  const std::string tty = usb ? name : "ttyUSBn";
  return "set the adapter's latency timer to 1 ms (as root: echo 1 > " +
         (TtyFolder(ports.Places(), tty) / "device/latency_timer").string() +
         (usb ? "" : " for the adapter's ttyUSBn") + ") or its low-latency flag (setserial /dev/" +
         tty + " low_latency)";
}
