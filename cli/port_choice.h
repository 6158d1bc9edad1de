// The port of --port: a COMn name, a device path that is opened directly as port COM1, or
// usb:SERIAL, the present port whose USB adapter has that serial number.
#pragma once

#include <cstdint>
#include <string>

#include "serial/system_places.h"

struct PortChoice {
  int16_t index = -1;  // the 0-based port index to configure
  std::string device;  // the device to open for that index; empty for the port's own
  std::string error;   // why the text names no usable port; empty when it does
};

// `places`: where a usb:SERIAL text is looked up.
PortChoice ChoosePort(const std::string& text, const SystemPlaces& places = {});
