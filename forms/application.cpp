// The application object: every service is carried out by the installed backend, the headless one
// until a renderer installs itself.
#include "forms/application.h"

#include <exception>
#include <utility>

#include "forms/headless/headless.h"

TApplication Application;

namespace {

FormsBackend* installedBackend = nullptr;

}  // namespace

void SetFormsBackend(FormsBackend* backend) {
  installedBackend = backend;
}

FormsBackend& CurrentFormsBackend() {
  return installedBackend ? *installedBackend : HeadlessBackend();
}

void TApplication::SetTitle(const std::string& text) {
  title = text;
  CurrentFormsBackend().TitleChanged();
}

void TApplication::ProcessMessages() {
  CurrentFormsBackend().ProcessMessages();
}

int TApplication::ShowMessageBox(const std::string& text, const std::string& caption,
                                 unsigned flags) {
  return CurrentFormsBackend().ShowMessageBox(text, caption, flags);
}

void TApplication::AskMessageBox(const std::string& text, const std::string& caption,
                                 unsigned flags, TForm* owner, AnswerHandler answered) {
  CurrentFormsBackend().AskMessageBox(text, caption, flags, owner, std::move(answered));
}

void TApplication::ShowException(const std::string& message) {
  CurrentFormsBackend().ShowException(message);
}

void TApplication::Run() {
  if (!mainForm) return;
  mainForm->Show();
  CurrentFormsBackend().RunMessageLoop(*mainForm);
}

void RunHandler(const TNotifyEvent& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    Application.ShowException(error.what());
  } catch (...) {
    Application.ShowException("");
  }
}
