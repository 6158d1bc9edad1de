// Xvfb and the X tools of the Wine tests.
#include "tests/wine/x_display.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/e2e/processes.h"

using namespace std::chrono_literals;

XDisplay::XDisplay(const std::string& folder) : folder_(folder) {
  std::filesystem::create_directories(folder);
  const std::string numberFile = folder + "/xvfb.display";
  // -displayfd picks a free display and writes its number once the server accepts clients.
  server_ = Spawn({XVFB, "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {},
                  numberFile);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (server_ > 0 && std::chrono::steady_clock::now() < deadline) {
    const std::string number = ReadFile(numberFile);
    if (!number.empty() && number.back() == '\n') {
      name_ = ":" + number.substr(0, number.size() - 1);
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
}

XDisplay::~XDisplay() {
  if (server_ > 0) {
    kill(server_, SIGTERM);
    WaitExit(server_, 10s);
  }
}

int XDisplay::Tool(const std::vector<std::string>& argv, std::string* output) {
  const std::string file = folder_ + "/x-tool-" + std::to_string(++toolRuns_) + ".out";
  const pid_t pid = Spawn(argv, {"DISPLAY=" + name_}, file);
  const int status = pid > 0 ? WaitExit(pid, 30s) : -1;
  if (output) *output = ReadFile(file);
  return status;
}

std::string XDisplay::FindWindow(const std::string& titlePattern,
                                 std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::string found;
    Tool({XDOTOOL, "search", "--onlyvisible", "--name", titlePattern}, &found);
    const size_t end = found.find('\n');
    if (end != std::string::npos && end > 0) return found.substr(0, end);
    std::this_thread::sleep_for(200ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return "";
}

bool XDisplay::HasWindow(const std::string& titlePattern) {
  return !FindWindow(titlePattern, 0ms).empty();
}

bool XDisplay::Screenshot(const std::string& window, const std::string& file, int minimumColours) {
  std::string previous;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string picture;
    // The pixels' signature and the number of colours, e.g. "bba7...c1 402".
    if (Tool({IMPORT, "-window", window, file}) == 0 &&
        Tool({IDENTIFY, "-format", "%# %k", file}, &picture) == 0) {
      const size_t blank = picture.find(' ');
      const bool colourful =
          blank != std::string::npos && std::atoi(picture.c_str() + blank + 1) >= minimumColours;
      if (colourful && picture == previous) return true;
      previous = picture;
    }
    std::this_thread::sleep_for(300ms);
  }
  return false;
}

bool XDisplay::Click(const std::string& window, int x, int y) {
  return Tool({XDOTOOL, "mousemove", "--window", window, std::to_string(x), std::to_string(y),
               "click", "1"}) == 0;
}
