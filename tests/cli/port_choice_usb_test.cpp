// --port usb:SERIAL over a small fake device tree: the port of the adapter with that serial
// number, opened by its stable path wherever the adapter is plugged in; none or two are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/port_choice.h"
#include "serial/discovery.h"

namespace fs = std::filesystem;

namespace {

class UsbPortChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("kestrel-usb-choice-" + std::to_string(getpid()));
    fs::remove_all(root);
    places.sysfsRoot = (root / "sys").string();
    places.devRoot = (root / "dev").string();
    setenv("KESTREL_PORTS", (root / "ports").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KESTREL_PORTS");
    fs::remove_all(root);
  }

  void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text << '\n';
  }

  // An FTDI adapter in USB socket `socket` whose port the kernel named `tty`, with udev's link.
  void Plug(const std::string& tty, const std::string& socket, const std::string& serial) {
    const fs::path usb = root / "sys/devices/usb1" / socket;
    const fs::path port = usb / (socket + ":1.0") / tty;
    fs::create_directories(port);
    Write(usb / "idVendor", "0403");
    Write(usb / "idProduct", "6001");
    Write(usb / "serial", serial);
    fs::create_directories(root / "sys/class/tty" / tty);
    fs::create_symlink(port, root / "sys/class/tty" / tty / "device");
    Write(root / "dev" / tty, "");
    fs::create_directories(root / "dev/serial/by-id");
    fs::create_symlink("../../" + tty,
                       root / "dev/serial/by-id" / ("usb-FTDI_" + serial + "-" + socket));
  }

  fs::path root;
  SystemPlaces places;
};

TEST_F(UsbPortChoice, TheAdaptersPortFollowsItToAnotherSocket) {
  Plug("ttyUSB3", "1-4", "A50285BI");
  Plug("ttyUSB0", "1-1", "FT0002");
  const PortChoice choice = ChoosePort("usb:A50285BI", places);
  ASSERT_EQ(choice.error, "");
  EXPECT_EQ(choice.index, 35) << "COM36, ttyUSB3";
  EXPECT_EQ(choice.device, (root / "dev/serial/by-id/usb-FTDI_A50285BI-1-4").string());
}

TEST_F(UsbPortChoice, NoneOrTwoAdaptersWithTheSerialNumberAreRefused) {
  Plug("ttyUSB0", "1-1", "SAME");
  Plug("ttyUSB1", "1-2", "SAME");
  EXPECT_EQ(ChoosePort("usb:OTHER", places).error,
            "no port present has a USB adapter with the serial number OTHER");
  EXPECT_EQ(ChoosePort("usb:SAME", places).error,
            "several ports have the serial number SAME (COM33, COM34)");
}

}  // namespace
