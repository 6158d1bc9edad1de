// TForm6, the Loader main window: FW, HW and BS value lines, the message line, "Update FW" and
// "Abort", a tall progress bar, a hidden status bar and the "&Change Port" menu entry.
#pragma once

#include <string>

#include "app/session_setup.h"
#include "engine/update_session.h"
#include "forms/controls.h"
#include "serial/port_open.h"
#include "ui/program_engine.h"
#include "ui/window_events.h"
#include "ui/window_run.h"

class TForm6 : public TForm {
 public:
  // `options`: its session's, as the program's main made them.
  explicit TForm6(const SessionOptions& options = VariantSessionOptions(WindowVariant::Loader));
  ~TForm6() override;

  TButton Button1{this, "Button1"};
  TButton Button2{this, "Button2"};
  TImage Image1{this, "Image1"};
  TBevel Bevel1{this, "Bevel1"};
  TLabel Label2{this, "Label2"};
  TLabel Label3{this, "Label3"};
  TLabel Label4{this, "Label4"};
  TLabel Label5{this, "Label5"};
  TLabel Label6{this, "Label6"};
  TLabel Label7{this, "Label7"};
  TLabel Label1{this, "Label1"};
  TProgressBar ProgressBar1{this, "ProgressBar1"};
  TStatusBar StatusBar1{this, "StatusBar1"};
  TMenuItem ChangePort1{this, "ChangePort1"};
  LoaderEvents runEvents{*this};
  UpdateSession session;
  WindowRun run{*this, Button1, ChangePort1, [this] { Button2Click(); }};

  void clearLabel();
  void Button1Click();
  void Button2Click();
  void ChangePort1Click();
  void FormClose();
};
