// kestrel-<build>-cli: the build's main window without a display, one update, its texts as lines.
#include <unistd.h>

#include <iostream>

#include "cli/cli_run.h"

int main(int argc, char** argv) {
  return RunCli(argc, argv, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
}
