// The headless backend: renders nothing, records every change of the components, and lets a test
// or the CLI act as the operator (press, choose, double-click) at once or in a later
// ProcessMessages.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/application.h"

struct HeadlessChange {
  const TControl* control;
  std::string path;  // "Form5.StatusBar1": the form's name, then the control's
  Property what;
  int panel;         // the status-bar panel of a PanelText change; -1 otherwise or for all
  std::string text;  // after the change: the caption, hint or panel text; empty for the rest
  int value;         // after the change: flag, colour, font colour, position, maximum or state
};

struct HeadlessMessageBox {
  std::string text;
  std::string caption;
  unsigned flags;
};

// The operator's actions. Like a real pointer they reach a control only while it and every control
// it sits on (its form included) are shown and enabled; the result says whether it reacted.
bool PressButton(TButton& button);
bool ChooseMenuItem(TMenuItem& item);
bool DoubleClickLabel(TLabel& label);
bool CanOperate(const TControl& control);

// Runs the action inside the ProcessMessages call that comes after `callsToSkip` further calls:
// 0 means the very next one. Actions due in the same call run in the order they were scheduled.
void ScheduleAction(std::function<void()> action, int callsToSkip = 0);
void SchedulePress(TButton& button, int callsToSkip = 0);
// Hooks run at the start of every ProcessMessages call, in the order added, before the scheduled
// actions. AddMessageHook returns the handle that removes the hook again.
int AddMessageHook(std::function<void()> hook);
void RemoveMessageHook(int handle);
int ProcessMessagesCount();
int PendingActionCount();

// Called after each change has been recorded; empty for none.
using ChangeObserver = std::function<void(const HeadlessChange&)>;
void SetChangeObserver(ChangeObserver observer);

const std::vector<HeadlessChange>& RecordedChanges();
// The texts a control showed, in order: its captions, or for a status bar the texts of one panel.
std::vector<std::string> RecordedTexts(const TControl& control, int panel = -1);
const std::vector<HeadlessMessageBox>& RecordedMessageBoxes();
// The answer later message boxes give, as the operator's; until set, each box answers with its
// default button, as Return would.
void AnswerMessageBoxes(int answer);
// Message boxes stay open until AnswerHeldMessageBoxes, as on a screen while the operator reads:
// a modal one runs its own message processing meanwhile (hooks and scheduled actions, not its
// caller), a question that does not hold its caller gets its answer then.
void HoldMessageBoxes();
void AnswerHeldMessageBoxes(int answer);
// Message boxes held open now.
int OpenMessageBoxes();
const std::vector<std::string>& RecordedExceptions();

// Forgets records, actions, hook, observer and counts: the state at program start.
void ResetHeadless();

// The backend object behind these functions, the default of the application object.
FormsBackend& HeadlessBackend();
