// The station's console on Windows: key events of the console input, and the virtual-terminal
// sequences of the output switched on.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <thread>

#include "cli/station_console.h"

struct StationConsole::Saved {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  bool keys = false;
  bool colours = false;
};

StationConsole::StationConsole() : saved_(std::make_unique<Saved>()) {}

StationConsole::~StationConsole() {
  Close();
}

void StationConsole::Open() {
  Saved& s = *saved_;
  s.output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!s.colours && GetConsoleMode(s.output, &s.outputMode)) {
    s.colours = SetConsoleMode(s.output, s.outputMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                             ENABLE_PROCESSED_OUTPUT) != 0;
  }
  s.input = GetStdHandle(STD_INPUT_HANDLE);
  if (!s.keys && GetConsoleMode(s.input, &s.inputMode)) {
    // Ctrl-C stays a signal (processed input); no line to wait for, no echo.
    s.keys = SetConsoleMode(s.input, ENABLE_PROCESSED_INPUT) != 0;
  }
}

char StationConsole::ReadKey(int waitMs) {
  Saved& s = *saved_;
  if (!s.keys) {
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    return 0;
  }
  if (WaitForSingleObject(s.input, static_cast<DWORD>(waitMs)) != WAIT_OBJECT_0) return 0;
  INPUT_RECORD record{};
  DWORD read = 0;
  if (!ReadConsoleInputA(s.input, &record, 1, &read) || read != 1) return 0;
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return 0;
  return record.Event.KeyEvent.uChar.AsciiChar;
}

ConsoleSize StationConsole::Size() const {
  ConsoleSize size;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(saved_->output, &info)) {
    size.width = info.srWindow.Right - info.srWindow.Left + 1;
    size.height = info.srWindow.Bottom - info.srWindow.Top + 1;
  }
  return size;
}

void StationConsole::Close() {
  Saved& s = *saved_;
  if (s.keys) SetConsoleMode(s.input, s.inputMode);
  if (s.colours) SetConsoleMode(s.output, s.outputMode);
  s.keys = false;
  s.colours = false;
}
