// The headless backend's records, scheduled actions and operator actions.
#include "forms/headless/headless.h"

#include <utility>

namespace {

struct ScheduledAction {
  int dueCall;  // the ProcessMessages call, counted from program start, that runs it
  std::function<void()> action;
};

struct HeadlessState {
  std::vector<HeadlessChange> changes;
  std::vector<HeadlessMessageBox> messageBoxes;
  std::vector<std::string> exceptions;
  std::vector<ScheduledAction> scheduled;
  std::vector<std::pair<int, std::function<void()>>> messageHooks;
  int lastHookHandle = 0;
  ChangeObserver observer;
  int processMessagesCalls = 0;
  bool mainFormClosed = false;
  int messageBoxAnswer = 0;  // 0: the box's default button
  bool holdMessageBoxes = false;
  int modalBoxesOpen = 0;
  int heldAnswer = 0;  // the answer given to the boxes held open; 0 while none is given
  std::vector<AnswerHandler> heldQuestions;
};

HeadlessState state;

// A held modal box that nothing answers gives its default answer after this many rounds.
constexpr int MaxHeldRounds = 100000;

int AnswerOf(unsigned flags) {
  if (state.messageBoxAnswer != 0) return state.messageBoxAnswer;
  if ((flags & 0xF) != MessageBoxYesNo) return MessageAnswerOk;
  return flags & MessageBoxSecondDefault ? MessageAnswerNo : MessageAnswerYes;
}

std::string PathOf(const TControl& control) {
  const TControl* root = &control;
  while (root->parent) root = root->parent;
  return root == &control ? control.name : root->name + "." + control.name;
}

int ValueAfter(const TControl& control, Property what) {
  switch (what) {
    case Property::Visible:
      return control.visible;
    case Property::Enabled:
      return control.enabled;
    case Property::Color:
      return control.color;
    case Property::Font:
      return control.font.color;
    case Property::Transparent:
      return control.transparent;
    case Property::Alignment:
      return control.alignment;
    default:
      break;
  }
  if (control.kind == ControlKind::ProgressBar) {
    const auto& bar = static_cast<const TProgressBar&>(control);
    if (what == Property::Position) return bar.position;
    if (what == Property::Range) return bar.max;
    if (what == Property::State) return bar.state;
    if (what == Property::Smooth) return bar.smooth;
  }
  if (control.kind == ControlKind::ComboBox && what == Property::ItemIndex) {
    return static_cast<const TComboBox&>(control).itemIndex;
  }
  return 0;
}

HeadlessChange Describe(const TControl& control, Property what) {
  HeadlessChange change{&control, PathOf(control), what, -1, "", ValueAfter(control, what)};
  if (what == Property::Caption) change.text = control.caption;
  if (what == Property::Hint) change.text = control.hint;
  if (what == Property::PanelText && control.kind == ControlKind::StatusBar) {
    const auto& bar = static_cast<const TStatusBar&>(control);
    change.panel = bar.changedPanel;
    change.text = bar.PanelText(bar.changedPanel);
  }
  return change;
}

void RunDueActions() {
  std::vector<ScheduledAction> due;
  std::vector<ScheduledAction> later;
  for (ScheduledAction& item : state.scheduled) {
    (item.dueCall <= state.processMessagesCalls ? due : later).push_back(std::move(item));
  }
  state.scheduled = std::move(later);
  for (ScheduledAction& item : due) item.action();
}

class Backend : public FormsBackend {
 public:
  void Changed(TControl& control, Property what) override {
    state.changes.push_back(Describe(control, what));
    if (state.observer) state.observer(state.changes.back());
  }

  void ProcessMessages() override {
    ++state.processMessagesCalls;
    // A hook may remove itself or others while it runs.
    const auto hooks = state.messageHooks;
    for (const auto& [handle, hook] : hooks) hook();
    RunDueActions();
  }

  // A box held open runs the message processing of its own modal loop (the operator's devices
  // and actions go on, its caller does not) until it is answered.
  int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    state.messageBoxes.push_back({text, caption, flags});
    if (!state.holdMessageBoxes) return AnswerOf(flags);
    ++state.modalBoxesOpen;
    state.heldAnswer = 0;
    for (int round = 0; state.heldAnswer == 0 && round < MaxHeldRounds; ++round) {
      ProcessMessages();
    }
    --state.modalBoxesOpen;
    return state.heldAnswer != 0 ? state.heldAnswer : AnswerOf(flags);
  }

  void AskMessageBox(const std::string& text, const std::string& caption, unsigned flags, TForm*,
                     AnswerHandler answered) override {
    state.messageBoxes.push_back({text, caption, flags});
    if (state.holdMessageBoxes) {
      state.heldQuestions.push_back(std::move(answered));
    } else {
      answered(AnswerOf(flags));
    }
  }

  void ShowException(const std::string& message) override { state.exceptions.push_back(message); }

  // Without an operator the loop only works off what was scheduled; it never waits for more.
  void RunMessageLoop(TForm&) override {
    state.mainFormClosed = false;
    while (!state.mainFormClosed && !state.scheduled.empty()) ProcessMessages();
  }

  void MainFormClosed() override { state.mainFormClosed = true; }
};

Backend backend;

}  // namespace

void HoldMessageBoxes() {
  state.holdMessageBoxes = true;
}

void AnswerHeldMessageBoxes(int answer) {
  state.heldAnswer = answer;
  // An answer handler may ask again.
  const std::vector<AnswerHandler> questions = std::exchange(state.heldQuestions, {});
  for (const AnswerHandler& answered : questions) answered(answer);
}

int OpenMessageBoxes() {
  return state.modalBoxesOpen + static_cast<int>(state.heldQuestions.size());
}

FormsBackend& HeadlessBackend() {
  return backend;
}

bool CanOperate(const TControl& control) {
  for (const TControl* c = &control; c; c = c->parent) {
    if (!c->visible || !c->enabled) return false;
  }
  return true;
}

bool PressButton(TButton& button) {
  if (!CanOperate(button)) return false;
  button.Click();
  return true;
}

bool ChooseMenuItem(TMenuItem& item) {
  if (!CanOperate(item)) return false;
  item.Click();
  return true;
}

bool DoubleClickLabel(TLabel& label) {
  if (!CanOperate(label)) return false;
  label.DblClick();
  return true;
}

void ScheduleAction(std::function<void()> action, int callsToSkip) {
  state.scheduled.push_back({state.processMessagesCalls + callsToSkip + 1, std::move(action)});
}

void SchedulePress(TButton& button, int callsToSkip) {
  ScheduleAction([&button] { PressButton(button); }, callsToSkip);
}

int AddMessageHook(std::function<void()> hook) {
  state.messageHooks.emplace_back(++state.lastHookHandle, std::move(hook));
  return state.lastHookHandle;
}

void RemoveMessageHook(int handle) {
  std::erase_if(state.messageHooks, [handle](const auto& entry) { return entry.first == handle; });
}

int ProcessMessagesCount() {
  return state.processMessagesCalls;
}

int PendingActionCount() {
  return static_cast<int>(state.scheduled.size());
}

void SetChangeObserver(ChangeObserver observer) {
  state.observer = std::move(observer);
}

const std::vector<HeadlessChange>& RecordedChanges() {
  return state.changes;
}

std::vector<std::string> RecordedTexts(const TControl& control, int panel) {
  const Property what =
      control.kind == ControlKind::StatusBar ? Property::PanelText : Property::Caption;
  std::vector<std::string> texts;
  for (const HeadlessChange& change : state.changes) {
    if (change.control == &control && change.what == what && change.panel == panel) {
      texts.push_back(change.text);
    }
  }
  return texts;
}

void AnswerMessageBoxes(int answer) {
  state.messageBoxAnswer = answer;
}

const std::vector<HeadlessMessageBox>& RecordedMessageBoxes() {
  return state.messageBoxes;
}

const std::vector<std::string>& RecordedExceptions() {
  return state.exceptions;
}

void ResetHeadless() {
  state = HeadlessState{};
}
