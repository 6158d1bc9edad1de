// The station's console on POSIX systems: the terminal's own settings without line input and echo.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "cli/station_console.h"

struct StationConsole::Saved {
  termios settings{};
  bool keys = false;
};

StationConsole::StationConsole() : saved_(std::make_unique<Saved>()) {}

StationConsole::~StationConsole() {
  Close();
}

void StationConsole::Open() {
  if (saved_->keys || isatty(STDIN_FILENO) != 1) return;
  if (tcgetattr(STDIN_FILENO, &saved_->settings) != 0) return;
  termios raw = saved_->settings;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  saved_->keys = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

char StationConsole::ReadKey(int waitMs) {
  if (!saved_->keys) {
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    return 0;
  }
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, waitMs) <= 0 || (input.revents & POLLIN) == 0) return 0;
  char key = 0;
  return read(STDIN_FILENO, &key, 1) == 1 ? key : 0;
}

ConsoleSize StationConsole::Size() const {
  winsize size{};
  ConsoleSize console;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    console.width = size.ws_col;
    console.height = size.ws_row;
  }
  return console;
}

void StationConsole::Close() {
  if (!saved_->keys) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_->settings);
  saved_->keys = false;
}
