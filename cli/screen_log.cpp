// The screen log's state and line rules.
#include "cli/screen_log.h"

#include <cctype>
#include <map>
#include <optional>

#include "cli/text_output.h"

namespace {

struct HeldLine {
  std::string place;
  std::string text;
};

struct ScreenLogState {
  std::ostream* out = nullptr;
  bool terminal = false;
  std::map<std::string, std::string> lastText;
  std::optional<HeldLine> held;
  int percent = -1;
  int printedStep = -1;
  std::string liveText;
  std::string liveFrame;  // the frame on the line and the bytes taken, as the live line shows them
  std::string liveDrawn;
  bool liveShown = false;
};

ScreenLogState state;

// Steps of the "progress N%" lines when the output is not a terminal.
constexpr int ProgressStep = 25;
constexpr int BarWidth = 20;
constexpr size_t LiveLineWidth = 79;

bool IsBlank(const std::string& text) {
  for (unsigned char c : text) {
    if (c != ' ') return false;
  }
  return true;
}

// The output is only a view of the run: a reader that went away, a closed terminal or a full disk
// loses the texts from there on, and the run goes on without them.
void Emit(const std::string& text) {
  if (state.out && !WriteWhole(*state.out, text)) state.out = nullptr;
}

std::string ClearLive() {
  if (!state.liveShown) return "";
  state.liveShown = false;
  return "\r\033[K";
}

// The live line as it must be redrawn; empty when it shows already what it should.
std::string LiveDrawing() {
  if (!state.terminal || state.percent < 0) return "";
  const int filled = state.percent * BarWidth / 100;
  std::string live(1, '[');
  live.append(filled, '#').append(BarWidth - filled, '-');
  live += "] " + std::to_string(state.percent) + "%  " + state.liveFrame;
  // A line longer than the terminal wraps, and the carriage return no longer reaches its start.
  if (live.size() < LiveLineWidth) live += state.liveText.substr(0, LiveLineWidth - live.size());
  if (state.liveShown && live == state.liveDrawn) return "";
  state.liveDrawn = live;
  state.liveShown = true;
  return "\r\033[K" + live;
}

void DrawLive() {
  const std::string drawing = LiveDrawing();
  if (!drawing.empty()) Emit(drawing);
}

void WriteLine(const std::string& line) {
  const std::string cleared = ClearLive();
  Emit(cleared + line + '\n' + LiveDrawing());
}

void WriteHeld() {
  if (!state.held) return;
  WriteLine(state.held->place + ": " + state.held->text);
  state.held.reset();
}

}  // namespace

std::string TextShape(const std::string& text) {
  std::string shape;
  for (size_t i = 0; i < text.size();) {
    // A number, decimal or hexadecimal: a run of hex digits that holds a decimal digit.
    size_t end = i;
    bool digit = false;
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) {
      digit = digit || std::isdigit(static_cast<unsigned char>(text[end]));
      ++end;
    }
    if (digit) {
      shape += '#';
      i = end;
    } else if (end > i) {
      shape.append(text, i, end - i);
      i = end;
    } else {
      shape += text[i++];
    }
  }
  return shape;
}

void StartScreenLog(std::ostream& out, bool terminal) {
  ResetScreenLog();
  state.out = &out;
  state.terminal = terminal;
}

void LogText(const std::string& place, const std::string& text) {
  if (!state.out) return;
  if (IsBlank(text)) {
    ForgetPlace(place);
    return;
  }
  // A device's release text is shown too; its bytes must not drive the terminal.
  const std::string shown = ControlsReplaced(text, '?');
  std::string& last = state.lastText[place];
  if (shown == last) return;
  const std::string shape = TextShape(shown);
  const bool counting = !last.empty() && shape != shown && shape == TextShape(last);
  last = shown;
  state.liveText = shown;
  if (counting) {
    if (state.held && state.held->place != place) WriteHeld();
    state.held = HeldLine{place, shown};
    DrawLive();
    return;
  }
  WriteHeld();
  WriteLine(place + ": " + shown);
}

void ForgetPlace(const std::string& place) {
  if (state.held && state.held->place == place) WriteHeld();
  state.lastText.erase(place);
}

void LogProgress(int percent) {
  if (!state.out) return;
  state.percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  if (state.terminal) {
    DrawLive();
    return;
  }
  const int step = state.percent / ProgressStep * ProgressStep;
  if (step == state.printedStep) return;
  state.printedStep = step;
  WriteHeld();
  WriteLine("progress " + std::to_string(step) + "%");
}

void LogFrame(const std::string& frame, long done, long total) {
  if (!state.out || !state.terminal) return;
  state.liveFrame = std::to_string(done) + "/" + std::to_string(total) + " bytes  " + frame + "  ";
  DrawLive();
}

void FinishScreenLog() {
  if (!state.out) return;
  WriteHeld();
  Emit(ClearLive());
}

void ResetScreenLog() {
  state = ScreenLogState{};
}
