// The Qt 6 Widgets backend of the window components: builds a form's window when the form is first
// shown, keeps the widgets in step with the components and hands user actions back to them.
#pragma once

#include <unordered_map>

#include "forms/application.h"

class QAction;
class QEventLoop;
class QWidget;
class FormWindow;

// Needs a QApplication. The windows it built are deleted with it; forms must not be destroyed
// while their windows can still take user input, so start-up and tests destroy the backend
// (or stop processing events) before their forms.
class QtFormsBackend : public FormsBackend {
 public:
  QtFormsBackend();
  ~QtFormsBackend() override;
  QtFormsBackend(const QtFormsBackend&) = delete;
  QtFormsBackend& operator=(const QtFormsBackend&) = delete;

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

  // The widget that draws a control (a form's window for a form); null until its form was shown.
  QWidget* WidgetOf(const TControl& control) const;
  QAction* ActionOf(const TMenuItem& item) const;

 private:
  FormWindow& Realize(TForm& form);
  void AddControls(TControl& parent, QWidget* area);
  void FormChanged(TForm& form, Property what);

  std::unordered_map<const TControl*, QWidget*> widgets;
  std::unordered_map<const TControl*, QAction*> actions;
  std::unordered_map<const TControl*, FormWindow*> windows;
  QEventLoop* loop = nullptr;
};
