// ShowStatus and ShowProgress in each window's own style: the Loader's message line, the Upgrade
// window's message panel, the Updater window's result label.
#include "ui/status.h"

#include <array>
#include <string>

#include "forms/application.h"
#include "present/run_texts.h"
#include "ui/loader_window.h"
#include "ui/program_port.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/window_instances.h"

namespace {

OutcomeHook outcomeHook = nullptr;

// The configuration steps whose refusal the user is told about in a message box of its own.
struct SetupMessage {
  PortSetup step;
  const char* text;
};
constexpr std::array<SetupMessage, 2> SetupMessages{{
    {PortSetup::Refused, "Unable to configure the serial port"},
    {PortSetup::TimeoutsRefused, "Unable to set the time-out parameters"},
}};

void ReportPortFailure(const PortFailure& failure) {
  for (const SetupMessage& message : SetupMessages) {
    if (message.step == failure.step) PortMessageBox(message.text, "Error", MessageBoxOk);
  }
  ShowStatus(RunText::InvalidPort, clRed, 0);
}

std::string TextOf(const char* text) {
  return text ? text : "";
}

}  // namespace

void SetOutcomeHook(OutcomeHook hook) {
  outcomeHook = hook;
}

void ConnectPortStatus() {
  TheProgramPort().device.SetFailureSink(&ReportPortFailure);
}

int PortMessageBox(const char* text, const char* caption, unsigned flags) {
  return Application.ShowMessageBox(text ? text : "", caption ? caption : "", flags);
}

void ShowStatus(const char* text, TColor color, uint8_t outcome) {
  if (outcomeHook) outcomeHook(outcome);
  if (Form6) {
    Form6->Button1.SetEnabled(!Form6->run.InProgress());
    Form6->Button2.SetEnabled(false);
    TLabel& line = Form6->Label1;
    line.SetFontStyle(fsBold);
    line.SetFontHeight(32);
    line.SetAlignment(taCenter);
    line.SetFontColor(color);
    line.SetCaption(TextOf(text));
    line.Repaint();
  } else if (Form5) {
    Form5->Button2.Hide();
    Form5->Button1.Show();
    Form5->Button1.SetFocus();
    Form5->StatusBar1.SetPanelText(MessagePanel, TextOf(text));
  } else if (Form1) {
    TLabel& result = Form1->Label2;
    result.SetTransparent(false);
    result.SetCaption(TextOf(text));
    result.Show();
    result.SetColor(color);
    result.SetFontColor(clWhite);
    // The window's own set-up puts the buttons in place; until it has, they are left alone.
    if (!Form1->setupPending) {
      Form1->S1.SetEnabled(true);
      Form1->Button2.Hide();
      Form1->Button1.Show();
      Form1->Button1.SetFocus();
    }
  }
}

void ShowProgress(const char* text, TColor color) {
  if (Form6) {
    TLabel& line = Form6->Label1;
    const TColor shown = color == clBtnFace ? clBlack : color;
    line.SetFontColor(shown);
    // Black texts are the quiet ones; any other colour is a warning and stands out.
    if (shown == clBlack) {
      line.SetFontStyle(0);
      line.SetFontHeight(25);
    } else {
      line.SetFontStyle(fsBold);
      line.SetFontHeight(32);
    }
    line.SetAlignment(taLeftJustify);
    line.SetCaption(TextOf(text));
  } else if (Form5) {
    Form5->StatusBar1.SetPanelText(MessagePanel, TextOf(text));
  } else if (Form1) {
    TLabel& result = Form1->Label2;
    result.SetCaption(TextOf(text));
    result.Show();
    result.SetColor(color);
    result.SetFontColor(clBlack);
  }
}

void ResetStatusState() {
  outcomeHook = nullptr;
}
