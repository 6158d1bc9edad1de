// A private X server (Xvfb) for a test's desktop programs, with what the tests ask of it: the
// window of a title, a screenshot, and a click into a window.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class XDisplay {
 public:
  // The server's output and the tools' go into files in `folder`.
  explicit XDisplay(const std::string& folder);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // ":n", or empty when the server did not start.
  const std::string& name() const { return name_; }

  // The id of the first shown window whose title matches the pattern (xdotool's regular
  // expression), waiting for it up to the time limit; empty when none came.
  std::string FindWindow(const std::string& titlePattern,
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Whether a shown window's title matches now.
  bool HasWindow(const std::string& titlePattern);
  // Saves the window as a PNG file once it is drawn: two grabs in a row alike, with at least
  // that many colours (a window still being built is a few flat greys). False when no grab
  // settled within half a minute.
  bool Screenshot(const std::string& window, const std::string& file, int minimumColours);
  // Clicks the left button at a point of the window, in its own pixels.
  bool Click(const std::string& window, int x, int y);

 private:
  int Tool(const std::vector<std::string>& argv, std::string* output = nullptr);

  std::string folder_;
  std::string name_;
  pid_t server_ = -1;
  int toolRuns_ = 0;
};
