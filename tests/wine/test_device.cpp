// Starting and ending the Wine tests' devices.
#include "tests/wine/test_device.h"

#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/e2e/processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TestDevice::TestDevice(const std::string& folder, const std::vector<std::string>& args)
    : folder_(folder) {
  fs::create_directories(folder + "/ports");
  fs::create_directories(folder + "/settings");
  const std::string link = folder + "/ports/com1";
  if (args.empty()) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      error_ = "no pseudo-terminal";
      return;
    }
    path_ = ptsname(master_);
    fs::create_symlink(path_, link);
    return;
  }
  std::vector<std::string> argv{KESTREL_DEVICE,
                                "--link",
                                "COM1",
                                "--flash-out",
                                folder + "/flash.hex",
                                "--eeprom-out",
                                folder + "/eeprom.hex",
                                "--summary",
                                folder + "/summary.json"};
  argv.insert(argv.end(), args.begin(), args.end());
  device_ = Spawn(argv, LinuxEnvironment(), folder + "/device.out");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (device_ > 0 && !fs::is_symlink(link)) {
    if (std::chrono::steady_clock::now() > deadline) {
      error_ = "kestrel-device made no port: " + ReadFile(folder + "/device.out");
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (device_ > 0) path_ = fs::read_symlink(link).string();
}

TestDevice::~TestDevice() {
  if (device_ > 0) {
    kill(device_, SIGKILL);
    WaitExit(device_, 5s);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

std::vector<std::string> TestDevice::LinuxEnvironment() const {
  return {"KESTREL_PORTS=" + folder_ + "/ports", "KESTREL_SETTINGS_ROOT=" + folder_ + "/settings",
          "XDG_RUNTIME_DIR=" + folder_, "XDG_CONFIG_HOME=" + folder_ + "/config"};
}

std::string TestDevice::Stop() {
  if (device_ <= 0) return "";
  kill(device_, SIGTERM);
  WaitExit(device_, 20s);
  device_ = -1;
  return ReadFile(folder_ + "/summary.json");
}
