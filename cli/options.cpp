// Parsing the CLI's command line; every mistake becomes an error text, nothing is thrown.
#include "cli/options.h"

CliOptions ParseCliOptions(int argc, const char* const* argv) {
  CliOptions options;
  bool portGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.action = CliAction::Help;
      return options;
    }
    if (arg == "--version") {
      options.action = CliAction::Version;
      return options;
    }
    std::string value;
    if (arg == "--port") {
      if (i + 1 >= argc) {
        options.error = "--port needs a port (COMn or a device path)";
        return options;
      }
      value = argv[++i];
    } else if (arg.rfind("--port=", 0) == 0) {
      value = arg.substr(7);
    } else {
      options.error = (arg.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + arg;
      return options;
    }
    if (value.empty()) {
      options.error = "--port needs a port (COMn or a device path)";
      return options;
    }
    if (portGiven) {
      options.error = "--port given twice";
      return options;
    }
    portGiven = true;
    options.port = value;
  }
  return options;
}

std::string UsageText(const std::string& program, const std::string& windowName) {
  return "Usage: " + program + " [--port PORT]\n" +
         "\n"
         "Writes the firmware this build carries into the connected device: builds the " +
         windowName +
         " window\n"
         "without a display, presses its update button once and prints the texts the window "
         "shows,\n"
         "one per line, as they appear.\n"
         "\n"
         "Options:\n"
         "  --port PORT  the serial port: COMn (COM1, COM2, ...) or a device path such as\n"
         "               /dev/ttyUSB0; without it the port stored for this program is used,\n"
         "               COM1 when none is stored\n"
         "  --help       show this text and exit\n"
         "  --version    show the build's identity and date and exit\n"
         "\n"
         "Ctrl-C, SIGTERM and SIGHUP press the window's stop button: the run ends after the\n"
         "frame on the line with \" User Abort !! \"; a second one ends the program at once.\n"
         "A reader that goes away loses the texts, not the run.\n"
         "\n"
         "Exit status: 0 when the device was written (in a multi-device run: every device),\n"
         "1 when the update failed or was stopped, 2 when the command line is wrong.\n";
}
