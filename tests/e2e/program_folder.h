// A private folder for the programs a test starts (ports, settings, configuration, temporary
// files) and the simulated devices it plugged in, killed and removed when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "processes.h"

class ProgramFolderTest : public ::testing::Test {
 protected:
  explicit ProgramFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    std::string pattern = "/tmp/" + prefix_ + "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    for (const char* folder : {"ports", "settings", "config", "tmp"}) {
      std::filesystem::create_directories(dir + "/" + folder);
    }
    environment = {"KESTREL_PORTS=" + dir + "/ports", "KESTREL_SETTINGS_ROOT=" + dir + "/settings",
                   "XDG_CONFIG_HOME=" + dir + "/config", "TMPDIR=" + dir + "/tmp",
                   "XDG_RUNTIME_DIR="};
  }
  void TearDown() override {
    for (auto& [port, pid] : devices) {
      kill(pid, SIGKILL);
      WaitExit(pid, std::chrono::seconds(5));
    }
    std::filesystem::remove_all(dir);
  }

  std::string dir;
  std::vector<std::string> environment;
  std::map<int, pid_t> devices;  // by port number

 private:
  std::string prefix_;
};
