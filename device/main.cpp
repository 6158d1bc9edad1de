// kestrel-device: a simulated device bootloader on a pseudo-terminal.
#include <iostream>
#include <string>
#include <vector>

#include "device/device_options.h"
#include "device/device_run.h"

int main(int argc, char** argv) {
  DeviceOptions options;
  std::string error;
  if (!ParseDeviceOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::cerr << "kestrel-device: " << error << std::endl;
    return 2;
  }
  if (options.help) {
    std::cout << DeviceHelpText();
    return 0;
  }
  return RunSimulatedDevice(options);
}
