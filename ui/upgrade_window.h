// TForm5, the production-line Upgrade main window: START and STOP, one or two progress bars, a
// five-panel status bar that carries every text, and the "Serial Port" menu entry.
#pragma once

#include <string>

#include "app/session_setup.h"
#include "engine/update_session.h"
#include "forms/controls.h"
#include "ui/program_engine.h"
#include "ui/window_events.h"
#include "ui/window_run.h"

class TForm5 : public TForm {
 public:
  // `options`: its session's, as the program's main made them.
  explicit TForm5(const SessionOptions& options = VariantSessionOptions(WindowVariant::Upgrade));
  ~TForm5() override;

  TPanel Panel1{this, "Panel1"};
  TButton Button1{&Panel1, "Button1"};
  TButton Button2{&Panel1, "Button2"};
  TProgressBar ProgressBar1{this, "ProgressBar1"};
  TProgressBar ProgressBar2{this, "ProgressBar2"};
  TStatusBar StatusBar1{this, "StatusBar1"};
  TMenuItem SerialPort1{this, "SerialPort1"};
  UpgradeEvents runEvents{*this};
  // The production line's images still to be written.
  PendingImages pending;
  UpdateSession session;
  WindowRun run{*this, Button1, SerialPort1, [this] { Button2Click(); }};

  void Button1Click();
  void Button2Click();
  void SerialPort1Click();
  void FormClose();
};
