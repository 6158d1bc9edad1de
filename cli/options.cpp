// Parsing the CLI's command line; every mistake becomes an error text, nothing is thrown.
#include "cli/options.h"

#include <cstdlib>

#include "app/session_setup.h"

namespace {

struct ValueOption {
  const char* name;
  const char* missing;  // the error when no value follows
};

constexpr ValueOption PortOption{"--port", "--port needs a port (COMn or a device path)"};
constexpr ValueOption RecordOption{"--record", "--record needs a file"};
constexpr ValueOption ChannelOption{ReportChannelOption, "--report-channel needs a number"};
constexpr ValueOption StopOption{StopChannelOption, "--stop-channel needs a number"};
constexpr ValueOption StationNameOption{"--station-name", "--station-name needs a name"};

// The value of `--name VALUE` or `--name=VALUE` at argv[i]; false when argv[i] is another option.
// A missing or empty value sets the option's error.
bool TakeValue(const ValueOption& option, int argc, const char* const* argv, int& i,
               std::string& value, std::string& error) {
  const std::string arg = argv[i];
  const std::string name = option.name;
  if (arg == name) {
    if (i + 1 >= argc) {
      error = option.missing;
      return true;
    }
    value = argv[++i];
  } else if (arg.rfind(name + "=", 0) == 0) {
    value = arg.substr(name.size() + 1);
  } else {
    return false;
  }
  if (value.empty()) error = option.missing;
  return true;
}

bool ParseChannel(const std::string& text, long& channel) {
  char* end = nullptr;
  channel = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() && *end == 0 && channel >= 0;
}

bool HasArgument(int argc, const char* const* argv, const std::string& wanted) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == wanted) return true;
  }
  return false;
}

// --watch takes a filter when the next argument is not an option.
bool TakeWatch(int argc, const char* const* argv, int& i, CliOptions& options) {
  const std::string arg = argv[i];
  if (arg.rfind("--watch=", 0) == 0) {
    options.watchFilter = arg.substr(8);
  } else if (arg != "--watch") {
    return false;
  } else if (i + 1 < argc && argv[i + 1][0] != '-') {
    options.watchFilter = argv[++i];
  }
  options.watch = true;
  return true;
}

// The station's own options make sense only with --station, and a station needs ports.
std::string StationError(const CliOptions& options) {
  if (!options.station) {
    if (options.watch) return "--watch needs --station";
    if (!options.stationName.empty()) return "--station-name needs --station";
    if (options.bellOnPass) return "--bell-on-pass needs --station";
    return "";
  }
  if (options.action != CliAction::Run) return "";
  if (options.ports.empty() && !options.watch) return "--station needs --port PORT or --watch";
  return "";
}

}  // namespace

CliOptions ParseCliOptions(int argc, const char* const* argv, const SessionOptions& session) {
  CliOptions options;
  options.session = session;
  // `--station --help` and `--help --station` both tell the station's help.
  options.station = HasArgument(argc, argv, "--station");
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
    if (arg == "--list-ports") {
      options.action = CliAction::ListPorts;
      continue;
    }
    if (arg == "--station") continue;
    if (arg == "--bell-on-pass") {
      options.bellOnPass = true;
      continue;
    }
    if (arg == StationChildOption) {
      options.stationChild = true;
      continue;
    }
    if (TakeWatch(argc, argv, i, options)) continue;
    std::string value;
    if (TakeValue(StationNameOption, argc, argv, i, value, options.error)) {
      options.stationName = value;
    } else if (TakeValue(PortOption, argc, argv, i, value, options.error)) {
      if (options.error.empty()) options.ports.push_back(value);
    } else if (TakeValue(RecordOption, argc, argv, i, value, options.error)) {
      if (options.error.empty() && !options.record.empty()) options.error = "--record given twice";
      options.record = value;
    } else if (TakeValue(ChannelOption, argc, argv, i, value, options.error)) {
      if (options.error.empty() && !ParseChannel(value, options.reportChannel)) {
        options.error = ChannelOption.missing;
      }
    } else if (TakeValue(StopOption, argc, argv, i, value, options.error)) {
      if (options.error.empty() && !ParseChannel(value, options.stopChannel)) {
        options.error = StopOption.missing;
      }
    } else if (TakeSessionOption(argc, argv, i, options.session, options.error)) {
      options.sessionArgs.insert(options.sessionArgs.end(), {arg, argv[i]});
    } else {
      options.error = (arg.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + arg;
    }
    if (!options.error.empty()) return options;
  }
  options.error = StationError(options);
  return options;
}

std::string UsageText(const std::string& program, const std::string& windowName) {
  return "Usage: " + program + " [--port PORT]... [--record FILE]\n" + "       " + program +
         " --list-ports\n"
         "\n"
         "Writes the firmware this build carries into the connected device: runs once the update\n"
         "that the " +
         windowName +
         " window runs, without any window, and prints the texts that window\n"
         "would show, one per line, as they appear.\n"
         "\n"
         "Options:\n"
         "  --port PORT    the serial port: COMn (COM1, COM2, ...), a device path such as\n"
         "                 /dev/ttyUSB0, or usb:SERIAL, the port whose USB adapter has that\n"
         "                 serial number (see --list-ports), wherever it is plugged in;\n"
         "                 without it the port stored for this program is used,\n"
         "                 COM1 when none is stored. Given several times, every port is\n"
         "                 updated at the same time, each in a process of its own: each line\n"
         "                 starts with its port's name, and a table of the ports ends the run\n"
         "  --record FILE  append one JSON line per device found to FILE when its run ends\n"
         "                 (time, host, port, build, device, image, bytes, resends, duration,\n"
         "                 outcome, the port's USB adapter, and the line's figures: program\n"
         "                 and EEPROM bytes per second, share of the 8N2 wire time, median\n"
         "                 time from a frame's last byte to its answer); several programs\n"
         "                 may append to one file\n"
         "  --list-ports   list the serial ports present, one a line: name, device,\n"
         "                 description, USB vendor:product ids, serial number, driver and\n"
         "                 stable path (\"-\" where unknown), separated by tabs\n" +
         SessionOptionsUsage() +
         "  --help         show this text and exit\n"
         "  --version      show the build's identity and date and exit\n"
         "\n"
         "Ctrl-C, SIGTERM and SIGHUP press the window's stop button (of every port): the run\n"
         "ends after the frame on the line with \" User Abort !! \"; a second one ends the\n"
         "program at once. A reader that goes away loses the texts, not the run.\n"
         "\n"
         "Exit status: 0 when the device was written (in a multi-device run: every device;\n"
         "with several ports: on every port), 1 when an update failed or was stopped, 2 when\n"
         "the command line is wrong or the record file cannot be written, 3 when every update\n"
         "succeeded but the record of a device could not be written.\n";
}
