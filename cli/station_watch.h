// Which ports a station serves at a moment: the ports given with --port that are there, and with
// --watch every present port its filter takes, from one look at the system's ports.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "serial/discovery.h"

struct ServedPort {
  std::string text;      // what the attempt's run is given as --port: "COM3", "usb:A5028", a path
  std::string identity;  // the USB adapter, "0403:6001 A50285BI"; empty when none is known
  bool present = false;
  std::string device;  // the device node it opens now; a new one is a new port plugged in
};

// "VID:PID SERIAL" of an adapter, as far as it is known.
std::string AdapterIdentity(const PortAdapter& adapter);

// Whether the --watch filter takes a port: empty takes all; "usb:VID:PID" the ports of adapters
// with those ids; else a name pattern with * and ? (COM*, com1?), in any letter case.
bool WatchTakes(const std::string& filter, const SerialPortEntry& port);

// The given ports with whether each is there, then the present ports the filter takes that are
// not among them (none without `watch`).
// `deviceOf` gives the device node a present port name opens.
std::vector<ServedPort> ServedPorts(
    const std::vector<std::string>& given, bool watch, const std::string& filter,
    const std::vector<SerialPortEntry>& present,
    const std::function<std::string(const std::string&)>& deviceOf = nullptr);
