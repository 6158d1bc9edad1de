// TForm1, the Updater main window: identity, update and stop buttons, port menu, progress bar,
// four-panel status bar and the identification and outcome labels. Created in every variant.
#pragma once

#include "app/session_setup.h"
#include "engine/update_session.h"
#include "forms/controls.h"
#include "ui/program_engine.h"
#include "ui/window_events.h"
#include "ui/window_run.h"

class TForm1 : public TForm {
 public:
  // `options`: its session's, as the program's main made them.
  explicit TForm1(const SessionOptions& options = VariantSessionOptions(WindowVariant::Updater));
  ~TForm1() override;

  TButton Button1{this, "Button1"};
  TButton Button2{this, "Button2"};
  TImage Image1{this, "Image1"};
  TImage Image2{this, "Image2"};
  TBevel Bevel1{this, "Bevel1"};
  TLabel Label1{this, "Label1"};
  TBevel Bevel2{this, "Bevel2"};
  TLabel Label3{this, "Label3"};
  TLabel Label4{this, "Label4"};
  TLabel Label2{this, "Label2"};
  TProgressBar ProgressBar1{this, "ProgressBar1"};
  TStatusBar StatusBar1{this, "StatusBar1"};
  TMenuItem S1{this, "S1"};
  UpdaterEvents runEvents{*this};
  UpdateSession session;
  WindowRun run{*this, Button1, S1, [this] { Button2Click(); }};
  // Until the constructor has put the buttons in place, a status leaves them alone; behind another
  // variant's main window it never does.
  bool setupPending = true;

  void Button1Click();
  void Button2Click();
  void S1Click();
  void Image1DblClick();
  void Label1DblClick();
  void FormShow();
  void FormClose();
};
