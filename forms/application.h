// The application object of the window-component layer: title, message processing, message boxes,
// exception display and the message loop, all carried out by the backend that renders the forms.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "forms/controls.h"

constexpr unsigned MessageBoxOk = 0x0;
constexpr unsigned MessageBoxYesNo = 0x4;
constexpr unsigned MessageBoxIconWarning = 0x30;
constexpr unsigned MessageBoxSecondDefault = 0x100;  // the second button answers Return
constexpr unsigned MessageBoxOnTop = 0x40000;
constexpr int MessageAnswerOk = 1;
constexpr int MessageAnswerYes = 6;
constexpr int MessageAnswerNo = 7;

struct TextExtent {
  int width = 0, height = 0;
};

// Receives the answer of a question that does not hold its caller.
using AnswerHandler = std::function<void(int answer)>;

// What a renderer provides. The headless backend is the default until another one is installed.
class FormsBackend {
 public:
  virtual ~FormsBackend() = default;
  virtual void Changed(TControl& control, Property what) = 0;
  virtual void ProcessMessages() = 0;
  virtual int ShowMessageBox(const std::string& text, const std::string& caption,
                             unsigned flags) = 0;
  virtual void ShowException(const std::string& message) = 0;
  // A question over `owner` that leaves its caller, and the run it serves, going on: the answer
  // reaches `answered` from a later message processing. Where a renderer has no such question,
  // a modal one answers at once.
  virtual void AskMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                             TForm* /*owner*/, AnswerHandler answered) {
    answered(ShowMessageBox(text, caption, flags));
  }
  // Runs until the main form closes.
  virtual void RunMessageLoop(TForm& mainForm) = 0;
  virtual void MainFormClosed() = 0;
  // The size of one line of text in a font; none where there are no font metrics (headless), so
  // auto-sized labels keep their designed size there.
  virtual std::optional<TextExtent> MeasureText(const std::string&, const TFont&) {
    return std::nullopt;
  }
  // Application.title changed: the desktop shows it for the program's windows (the task bar).
  virtual void TitleChanged() {}
};

class TApplication {
 public:
  std::string title;
  TForm* mainForm = nullptr;  // the first form created, unless start-up sets another

  void SetTitle(const std::string& text);
  void ProcessMessages();
  int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags);
  void AskMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                     TForm* owner, AnswerHandler answered);
  void ShowException(const std::string& message);
  void Run();
};

extern TApplication Application;

// Runs a component's event handler for a renderer's dispatch of the operator's action. What it
// throws must not unwind through the platform's dispatch: it is shown and the program goes on.
void RunHandler(const TNotifyEvent& handler);

// Installs a backend (not owned); null goes back to the built-in headless one.
void SetFormsBackend(FormsBackend* backend);
FormsBackend& CurrentFormsBackend();
