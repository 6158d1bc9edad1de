// The Win32 backend of the window components: builds a form's window when the form is first
// shown, keeps the native controls in step with the components, and runs the message loop.
#pragma once

#include <unordered_map>

#include "forms/application.h"

// Windows are passed as opaque handles (HWND). The windows it built are destroyed with it, after
// they have let go of their components; start-up and tests destroy it before their forms.
class Win32FormsBackend : public FormsBackend {
 public:
  Win32FormsBackend();
  ~Win32FormsBackend() override;
  Win32FormsBackend(const Win32FormsBackend&) = delete;
  Win32FormsBackend& operator=(const Win32FormsBackend&) = delete;

  void Changed(TControl& control, Property what) override;
  void ProcessMessages() override;
  int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void ShowException(const std::string& message) override;
  void AskMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                     TForm* owner, AnswerHandler answered) override;
  void RunMessageLoop(TForm& mainForm) override;
  void MainFormClosed() override;
  std::optional<TextExtent> MeasureText(const std::string& text, const TFont& font) override;
  void TitleChanged() override;

  // The window that draws a control (its form's window for a form or a menu item); null until
  // its form was first shown.
  void* WindowOf(const TControl& control) const;
  // The zero-sized window off the screen that carries the application title in the task bar and
  // owns the forms' windows.
  void* ApplicationWindow() const { return applicationWindow; }

 private:
  void* Realize(TForm& form);
  void AddControls(TControl& parent, void* parentWindow);
  void FormChanged(TForm& form, Property what);
  void ReturnToMainForm(const TForm& hidden);
  void Dispatch(const void* message);

  std::unordered_map<const TControl*, void*> windows;
  void* applicationWindow = nullptr;
  bool loopEnded = false;
};
