// The terminal test on Windows: a console answers GetConsoleMode; a pipe, a file or a terminal
// emulator's pipe does not.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "cli/terminal.h"

bool OutputIsTerminal() {
  if (!_isatty(_fileno(stdout))) return false;
  DWORD mode = 0;
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  // The live line redraws itself with VT sequences, which a console shows only in this mode.
  return GetConsoleMode(output, &mode) &&
         (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING ||
          SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING));
}
