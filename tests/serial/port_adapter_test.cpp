// The adapter's facts read out of texts: Windows instance ids and the usb:SERIAL port name.
#include "serial/port_adapter.h"

#include <gtest/gtest.h>

namespace {

TEST(PortAdapter, InstanceIdsGiveIdsAndARealSerialNumber) {
  struct Case {
    const char* id;
    const char* vendor;
    const char* product;
    const char* serial;
  };
  const Case cases[] = {
      {"USB\\VID_10C4&PID_EA60\\0001", "10c4", "ea60", "0001"},
      {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", "0403", "6001", "A50285BI"},
      {"FTDIBUS\\VID_0403+PID_6010+FT4ZS6I1B\\0000", "0403", "6010", "FT4ZS6I1"},
      // Windows makes up the last part for an adapter without a serial number.
      {"USB\\VID_1A86&PID_7523\\5&2A3B4C5&0&2", "1a86", "7523", ""},
      // One interface of a composite device: its serial number is its parent's.
      {"USB\\VID_04D8&PID_00DF&MI_00\\6&1234ABCD&0&0000", "04d8", "00df", ""},
      {"usb\\vid_04d8&pid_00df\\0000987654", "04d8", "00df", "0000987654"},
      {"ACPI\\PNP0501\\1", "", "", ""},
      {"USB\\VID_12G4&PID_0001\\X", "", "", ""},
      {"USB\\VID_10C4", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const PortAdapter adapter = AdapterOfInstanceId(c.id);
    EXPECT_EQ(adapter.vendorId, c.vendor) << c.id;
    EXPECT_EQ(adapter.productId, c.product) << c.id;
    EXPECT_EQ(adapter.serialNumber, c.serial) << c.id;
  }
}

TEST(PortAdapter, UsbPortNamesCarryTheSerialNumber) {
  EXPECT_EQ(SerialNumberOfPortText("usb:A50285BI"), "A50285BI");
  EXPECT_EQ(SerialNumberOfPortText("USB:0001"), "0001");
  EXPECT_EQ(SerialNumberOfPortText("usb:"), "");
  EXPECT_EQ(SerialNumberOfPortText("COM3"), "");
  EXPECT_EQ(SerialNumberOfPortText("/dev/usb:x"), "");
}

}  // namespace
