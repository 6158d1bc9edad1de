// The USB adapter behind a serial port, where the system knows it: its ids and serial number,
// which stay with the adapter whatever socket or port name it gets, its driver, and what lowers
// the time it holds the device's answers.
#pragma once

#include <cstdint>
#include <string>

class SerialPorts;

struct PortAdapter {
  std::string vendorId;      // four hex digits in lower case, "0403"; empty: no USB adapter known
  std::string productId;     // "6001"
  std::string serialNumber;  // "A50285BI"; empty when the adapter has none
  std::string driver;        // the system's driver of the port: "ftdi_sio", "FTSER2K"
  std::string stablePath;    // a name of the device that follows the adapter (Linux's by-id)
};

// The adapter of the port an index opens; empty fields where the system does not know them.
PortAdapter PortAdapterOf(const SerialPorts& ports, int32_t index);

// What the operator can do so that the adapter of the port passes on a short answer at once: the
// driver's setting and where it is, for this platform.
std::string LatencyCure(const SerialPorts& ports, int32_t index);

// "usb:A50285BI" names the port by its adapter's serial number; the serial number, or empty for
// any other text. The prefix is read in any letter case.
std::string SerialNumberOfPortText(const std::string& text);

// The ids and serial number in a Windows device instance id, such as
// "USB\VID_10C4&PID_EA60\0001" or "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"; an instance id
// without ids gives empty fields, and one whose last part the system made up gives no serial.
PortAdapter AdapterOfInstanceId(const std::string& instanceId);
