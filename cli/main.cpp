// kestrel-<build>-cli: the build's main window without a display, one update, its texts as lines.
#include <iostream>

#include "cli/cli_run.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
  return RunCli(argc, argv, std::cout, std::cerr, OutputIsTerminal());
}
