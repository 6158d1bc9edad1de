// Port discovery against a small fake device tree: which ttys count as present ports, their
// descriptions, COM names and order, and the links of the port folder.
#include "serial/discovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pty_ports.h"

namespace fs = std::filesystem;

namespace {

// Where a ttyS port sits in the device tree: right under its UART, or (from Linux 6.5) under the
// serial core's controller and port devices, which sit under the UART.
enum class Layout { TtyUnderUart, SerialCore };

class DiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(ports.Folder()) / "machine";
    fs::create_directories(root / "sys/class/tty");
    fs::create_directories(root / "dev");
    places.sysfsRoot = (root / "sys").string();
    places.devRoot = (root / "dev").string();
  }

  void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  // A device folder under sys/devices on a bus, bound to a driver (once: the 8250 placeholder
  // ports share one UART device).
  fs::path AddDevice(const fs::path& folder, const std::string& bus, const std::string& driver) {
    fs::path device = root / "sys/devices" / folder;
    fs::path busFolder = root / "sys/bus" / bus;
    fs::create_directories(device);
    fs::create_directories(busFolder / "drivers" / driver);
    if (!fs::is_symlink(device / "driver")) {
      fs::create_symlink(busFolder / "drivers" / driver, device / "driver");
      fs::create_symlink(busFolder, device / "subsystem");
    }
    return device;
  }

  // A tty of the fake machine: its UART or USB device, its driver, its node in dev. A ttyS port
  // gets the serial core's devices in between when the layout has them.
  void AddTty(const std::string& name, const std::string& deviceFolder, const std::string& driver,
              bool withNode = true) {
    fs::path device = AddDevice(deviceFolder, "platform", driver);
    if (layout == Layout::SerialCore && name.rfind("ttyS", 0) == 0) {
      const std::string uart = fs::path(deviceFolder).filename().string();
      const fs::path controller = fs::path(deviceFolder) / (uart + ":0");
      AddDevice(controller, "serial-base", "ctrl");
      device = AddDevice(controller / (uart + ":0." + name.substr(4)), "serial-base", "port");
    }
    fs::create_directories(root / "sys/class/tty" / name);
    fs::create_symlink(device, root / "sys/class/tty" / name / "device");
    if (withNode) WriteFile(root / "dev" / name, "");
  }

  PtyPorts ports;
  fs::path root;
  SystemPlaces places;
  Layout layout = Layout::TtyUnderUart;
};

class DiscoveryOnBothLayouts : public DiscoveryTest, public ::testing::WithParamInterface<Layout> {
 protected:
  void SetUp() override {
    layout = GetParam();
    DiscoveryTest::SetUp();
  }
};

TEST_F(DiscoveryTest, AMachineWithoutSerialPortsListsNothing) {
  EXPECT_TRUE(ListSerialPorts(places).empty());
}

// The 8250 placeholders (type 0, or no type at all) are left out whichever way the kernel lays
// out its serial devices, and a built-in port is described by its UART's driver.
TEST_P(DiscoveryOnBothLayouts, ListsPresentPortsInComOrderWithTheirOwnDescriptions) {
  AddTty("ttyS0", "platform/serial8250", "serial8250");
  WriteFile(root / "sys/class/tty/ttyS0/type", "0\n");
  AddTty("ttyS1", "pnp0/00:05", "serial");
  WriteFile(root / "sys/class/tty/ttyS1/type", "4\n");
  AddTty("ttyS2", "platform/serial8250", "serial8250");
  WriteFile(root / "sys/class/tty/ttyS2/type", "4\n");
  AddTty("ttyS7", "platform/serial8250", "serial8250");
  AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0", "cp210x");
  WriteFile(root / "sys/devices/pci0/usb1/1-1/product", "CP2102 USB to UART Bridge Controller\n");
  AddTty("ttyUSB1", "pci0/usb1/1-2/1-2:1.0/ttyUSB1", "ftdi_sio", false);
  AddTty("ttyACM1", "pci0/usb1/1-3/1-3:1.0", "cdc_acm");
  WriteFile(root / "sys/devices/pci0/usb1/1-3/1-3:1.0/interface", "Board Console\n");
  AddTty("ttyUSB2", "pci0/usb1/1-4/1-4:1.0/ttyUSB2", "pl2303");
  fs::create_directories(root / "dev/pts");
  WriteFile(root / "dev/pts/7", "");
  ports.Link(3, (root / "dev/pts/7").string());
  ports.Link(4, (root / "dev/pts/404").string());
  ports.Link(6, (root / "dev/ttyUSB0").string());

  std::vector<std::pair<std::string, std::string>> found;
  for (const SerialPortEntry& port : ListSerialPorts(places))
    found.emplace_back(port.friendlyName, port.portName);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Communications Port (COM2)", "COM2"},
      {"Communications Port (COM3)", "COM3"},
      {"Port link to " + (root / "dev/pts/7").string() + " (COM4)", "COM4"},
      {"CP2102 USB to UART Bridge Controller (COM7)", "COM7"},
      {"CP2102 USB to UART Bridge Controller (COM33)", "COM33"},
      {"pl2303 (COM35)", "COM35"},
      {"Board Console (COM66)", "COM66"},
  };
  EXPECT_EQ(found, expected);
}

TEST_F(DiscoveryTest, APortFolderLinkTakesTheComNameOfAFixedPort) {
  AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0", "cp210x");
  WriteFile(root / "dev/simulated", "");
  ports.Link(32, (root / "dev/simulated").string());
  std::vector<SerialPortEntry> found = ListSerialPorts(places);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].portName, "COM33");
  EXPECT_EQ(found[0].friendlyName,
            "Port link to " + (root / "dev/simulated").string() + " (COM33)");
}

// The USB device above a tty gives the ids and serial number, the tty's driver the driver, and
// udev's link in dev/serial/by-id the stable path; a built-in port has no USB facts.
TEST_F(DiscoveryTest, UsbAdaptersGiveTheirIdsSerialNumberDriverAndStablePath) {
  AddTty("ttyS1", "pnp0/00:05", "serial");
  WriteFile(root / "sys/class/tty/ttyS1/type", "4\n");
  AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio");
  WriteFile(root / "sys/devices/pci0/usb1/1-1/idVendor", "0403\n");
  WriteFile(root / "sys/devices/pci0/usb1/1-1/idProduct", "6001\n");
  WriteFile(root / "sys/devices/pci0/usb1/1-1/serial", "A50285BI\n");
  const fs::path byId = root / "dev/serial/by-id";
  fs::create_directories(byId);
  fs::create_symlink("../../ttyUSB0", byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  AddTty("ttyACM0", "pci0/usb1/1-3/1-3:1.0", "cdc_acm");
  WriteFile(root / "sys/devices/pci0/usb1/1-3/idVendor", "04d8\n");
  WriteFile(root / "sys/devices/pci0/usb1/1-3/idProduct", "00df\n");

  std::vector<std::vector<std::string>> found;
  for (const SerialPortEntry& port : ListSerialPorts(places)) {
    const PortAdapter& a = port.adapter;
    found.push_back(
        {port.portName, a.vendorId, a.productId, a.serialNumber, a.driver, a.stablePath});
  }
  const std::vector<std::vector<std::string>> expected = {
      {"COM2", "", "", "", "serial", ""},
      {"COM33", "0403", "6001", "A50285BI", "ftdi_sio",
       (byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string()},
      {"COM65", "04d8", "00df", "", "cdc_acm", ""},
  };
  EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DiscoveryOnBothLayouts,
                         ::testing::Values(Layout::TtyUnderUart, Layout::SerialCore),
                         [](const auto& info) {
                           return info.param == Layout::SerialCore ? "SerialCore" : "TtyUnderUart";
                         });

}  // namespace
