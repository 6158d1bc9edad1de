// Drawing the station's dashboard as text with the terminal's colour sequences.
#include "cli/dashboard.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "cli/text_output.h"

namespace {

constexpr const char* Reset = "\x1b[0m";
constexpr const char* ClearLineEnd = "\x1b[K";

// Each state's colour, chosen to be told apart across a bench: pass and fail as solid blocks.
struct StateLook {
  const char* colour;
};
constexpr std::array<StateLook, 5> StateLooks{{
    {"\x1b[90m"},       // waiting: grey
    {"\x1b[1;30;43m"},  // writing: black on yellow
    {"\x1b[1;97;42m"},  // pass: white on green
    {"\x1b[1;97;41m"},  // fail: white on red
    {"\x1b[2m"},        // gone: faint
}};

constexpr int KeyWidth = 4;
constexpr int PortWidth = 9;
constexpr int StateWidth = 9;
constexpr int DeviceWidth = 26;
constexpr int BarWidth = 20;
constexpr const char* KeysLine =
    "keys: 1-9 b-p next unit on that port   a or space: next unit on every port   q: stop";

std::string Clean(const std::string& text) {
  return ControlsReplaced(text, ' ');
}

std::string Fit(const std::string& text, size_t width) {
  std::string fitted = text.substr(0, width);
  return fitted + std::string(width - fitted.size(), ' ');
}

std::string Bar(int percent) {
  const int filled = std::clamp(percent, 0, 100) * BarWidth / 100;
  std::string bar(1, '[');
  return bar.append(filled, '#').append(BarWidth - filled, '.').append(1, ']');
}

std::string Detail(const PortView& port) {
  char text[96];
  switch (port.state) {
    case PortState::Writing:
      std::snprintf(text, sizeof text, " %3d%%  %ld/%ld bytes", port.percent, port.bytesDone,
                    port.bytesTotal);
      return Bar(port.percent) + text;
    case PortState::Waiting:
      return port.hint.empty() ? "waiting for a unit" : port.hint;
    case PortState::Gone:
      return port.outcome.empty() ? "no port: plug the adapter in" : port.outcome;
    default:
      return port.outcome;
  }
}

// A screen line: cut to the width (the colour sequences do not count), cleared to its end.
std::string ScreenLine(const std::string& plainBefore, const std::string& coloured,
                       const char* colour, const std::string& plainAfter, int width) {
  std::string line;
  size_t left = static_cast<size_t>(std::max(width, 0));
  for (const auto& [text, paint] :
       {std::pair{plainBefore, ""}, std::pair{coloured, colour}, std::pair{plainAfter, ""}}) {
    const std::string part = text.substr(0, left);
    left -= part.size();
    if (*paint && !part.empty()) {
      line += paint + part + Reset;
    } else {
      line += part;
    }
  }
  return line + ClearLineEnd + "\r\n";
}

std::string PortRow(const PortView& port, size_t index, int width) {
  const char key = PortKey(index);
  std::string keyCell(1, ' ');
  if (key) keyCell += key;
  keyCell = Fit(keyCell, KeyWidth);
  std::string state(1, ' ');
  state.append(Fit(PortStateWord(port.state), StateWidth - 1));
  std::string after(1, ' ');
  after.append(Fit(Clean(port.device), DeviceWidth)).append(1, ' ').append(Clean(Detail(port)));
  return ScreenLine(keyCell + Fit(Clean(port.name), PortWidth), state,
                    StateLooks[static_cast<size_t>(port.state)].colour, after, width);
}

}  // namespace

char PortKey(size_t index) {
  constexpr std::string_view Keys = "123456789bcdefghijklmnop";
  return index < Keys.size() ? Keys[index] : 0;
}

int PortOfKey(char key) {
  for (size_t i = 0; PortKey(i) != 0; ++i) {
    if (PortKey(i) == key) return static_cast<int>(i);
  }
  return -1;
}

std::string DashboardScreen(const DashboardFrame& frame, int width, int height) {
  std::string screen = "\x1b[H";
  const std::string title =
      "KESTREL STATION " + Clean(frame.station) + "   " + Clean(frame.profile);
  screen += ScreenLine("", title, "\x1b[1;7m", "   " + frame.clock, width);
  const std::string shift = ShiftText(frame.shift);
  screen += ScreenLine("", shift, "\x1b[1m", frame.stopping ? "   STOPPING" : "", width);
  screen += ScreenLine("", "", "", "", width);
  screen += ScreenLine(Fit("key", KeyWidth) + Fit("port", PortWidth) + Fit(" state", StateWidth) +
                           " " + Fit("unit", DeviceWidth) + " progress / outcome",
                       "", "", "", width);
  // The top four lines, and the keys at the bottom.
  int rowsLeft = height - 6;
  for (size_t i = 0; i < frame.ports.size(); ++i) {
    const PortView& port = frame.ports[i];
    const bool hinted = port.state == PortState::Failed && !port.hint.empty();
    if (rowsLeft < (hinted ? 2 : 1) + (i + 1 < frame.ports.size() ? 1 : 0) && rowsLeft >= 0) {
      screen += ScreenLine("", std::to_string(frame.ports.size() - i) + " more ports below",
                           "\x1b[1m", "", width);
      break;
    }
    screen += PortRow(port, i, width);
    rowsLeft -= 1;
    if (hinted) {
      screen += ScreenLine(std::string(KeyWidth + PortWidth + StateWidth + 1, ' ') + "> ",
                           Clean(port.hint), "\x1b[1;31m", "", width);
      rowsLeft -= 1;
    }
  }
  screen += ScreenLine("", "", "", "", width);
  screen += ScreenLine(KeysLine, "", "", "", width);
  return screen + "\x1b[J";
}

std::string DashboardEnter() {
  return "\x1b[?1049h\x1b[?25l\x1b[2J";
}

std::string DashboardLeave() {
  return "\x1b[0m\x1b[?25h\x1b[?1049l";
}

std::string EventLine(const std::string& clock, const PortView& port, const ShiftFigures& shift) {
  std::string line = clock;
  line.append(1, ' ').append(Clean(port.name)).append(1, ' ').append(PortStateWord(port.state));
  if (!port.identity.empty()) line.append(" [").append(Clean(port.identity)).append(1, ']');
  if (!port.device.empty() && port.state != PortState::Waiting) {
    line.append(1, ' ').append(Clean(port.device));
  }
  if (port.state == PortState::Passed || port.state == PortState::Failed ||
      (port.state == PortState::Gone && !port.hint.empty())) {
    line.append(": ").append(Clean(port.outcome));
    if (!port.hint.empty()) line.append(" -- ").append(Clean(port.hint));
    line.append(" (").append(ShiftText(shift)).append(1, ')');
  } else if (!port.hint.empty()) {
    line.append(": ").append(Clean(port.hint));
  }
  return line.append(1, '\n');
}
