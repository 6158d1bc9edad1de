// The variants' session policies, their start ports and the session options of the command line.
#include "app/session_setup.h"

#include <array>
#include <cstdlib>

#include "settings/settings_store.h"

namespace {

// A session option of the command line: its name, what it sets and its --help line.
struct SessionOptionRow {
  const char* name;
  const char* value;  // what the value is, in the --help line
  long low, high;     // the range of the value
  int SessionOptions::*field;
  const char* help;
};

constexpr std::array<SessionOptionRow, 2> SessionOptionRows{{
    {"--max-sends", "N", 1, 100, &SessionOptions::maxSends,
     "sends of one frame before its refusals end the run (5)"},
    {"--frame-pause", "MS", 0, 10000, &SessionOptions::framePause,
     "a pause after every frame the device took, for slow bootloaders (0)"},
}};

}  // namespace

SessionOptions VariantSessionOptions(WindowVariant variant) {
  const char* identity = DisplayIdentity();
  SessionOptions options;
  options.accessString = TheBuildConfig.accessString;
  switch (variant) {
    case WindowVariant::Upgrade:
      options.wakeSelector = UpgradeWakeSelector;
      options.multiDevice = ContainsKeyword(identity, TheBuildConfig.multiDeviceKeyword);
      break;
    case WindowVariant::Loader:
      if (ContainsKeyword(identity, TheBuildConfig.wakeSelector2Keyword)) options.wakeSelector = 2;
      if (ContainsAnyKeyword(identity, TheBuildConfig.wakeSelector1Keywords)) {
        options.wakeSelector = 1;
      }
      break;
    default:
      break;
  }
  return options;
}

uint8_t PortSettingKey(WindowVariant variant) {
  switch (variant) {
    case WindowVariant::Upgrade:
      return 1;
    case WindowVariant::Loader:
      return 2;
    default:
      return 0;
  }
}

void UseStoredPort(WindowVariant variant, DevicePort& port, const std::string& stored) {
  if (variant != WindowVariant::Loader) {
    port.configured = PortFromSetting(stored);
    port.opened = static_cast<int16_t>(port.configured - 1);
  } else if (stored.empty()) {
    port.configured = 0;
    port.opened = -1;
  } else {
    port.configured = PortFromSetting(stored);
    port.opened = static_cast<int16_t>(port.configured + 1);
  }
}

bool TakeSessionOption(int argc, const char* const* argv, int& at, SessionOptions& options,
                       std::string& error) {
  const std::string name = argv[at];
  for (const SessionOptionRow& row : SessionOptionRows) {
    if (name != row.name) continue;
    if (at + 1 >= argc) {
      error = name + " needs a value";
      return true;
    }
    const char* text = argv[++at];
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < row.low || value > row.high) {
      error = name + " takes " + std::to_string(row.low) + " to " + std::to_string(row.high) +
              ", not " + text;
      return true;
    }
    options.*row.field = static_cast<int>(value);
    return true;
  }
  return false;
}

std::string TakeSessionOptions(int argc, const char* const* argv, SessionOptions& options) {
  std::string error;
  for (int at = 1; at < argc && error.empty(); ++at) {
    TakeSessionOption(argc, argv, at, options, error);
  }
  return error;
}

std::string SessionOptionsUsage() {
  std::string usage;
  for (const SessionOptionRow& row : SessionOptionRows) {
    // The help texts start in the column of the other options' texts.
    constexpr size_t HelpColumn = 17;
    std::string line = std::string("  ") + row.name + " " + row.value;
    if (line.size() >= HelpColumn) line.append("\n");
    line.resize(line.size() < HelpColumn ? HelpColumn : line.size() + HelpColumn, ' ');
    usage += line + row.help + "\n";
  }
  return usage;
}
