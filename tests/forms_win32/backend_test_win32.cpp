// The Win32 renderer on a real desktop (Wine on a virtual screen in the tests): forms get their
// native controls at the designed places with the designed texts, changes of the components reach
// the controls as the controls themselves report them, and the operator's actions and the message
// loop reach the components.
#include <gtest/gtest.h>
#include <windows.h>
// The common controls need the types of windows.h first.
#include <commctrl.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "forms/application.h"
#include "forms/design.h"
#include "forms/win32/backend_win32.h"
#include "forms/win32/window_proc_win32.h"

namespace {

// A form with a component of every kind, laid out like the main windows' designs.
class SampleForm : public TForm {
 public:
  SampleForm() : TForm("SampleForm") {
    ApplyDesign(*this,
                {.caption = "Sample",
                 .left = 20,
                 .top = 30,
                 .clientWidth = 511,
                 .clientHeight = 265,
                 .font = {.name = "MS Sans Serif", .height = -11},
                 .maximizeBox = false},
                {
                    {.name = "Button1",
                     .left = 8,
                     .top = 8,
                     .width = 75,
                     .height = 25,
                     .caption = "&Update"},
                    {.name = "Button2",
                     .left = 8,
                     .top = 8,
                     .width = 75,
                     .height = 25,
                     .caption = "&Stop",
                     .visible = false},
                    {.name = "Image1",
                     .left = 368,
                     .top = 0,
                     .width = 137,
                     .height = 45,
                     .transparent = true,
                     .picture = "primary-logo",
                     .center = true,
                     .stretch = true},
                    {.name = "Bevel1", .left = 8, .top = 48, .width = 497, .height = 50},
                    {.name = "Label1",
                     .left = 13,
                     .top = 56,
                     .width = 484,
                     .height = 29,
                     .caption = "Label1",
                     .font = {.height = -24, .style = fsBold},
                     .alignment = taCenter,
                     .autoSize = false},
                    {.name = "Label2", .left = 9, .top = 104, .caption = "Port :"},
                    {.name = "Panel1",
                     .left = 100,
                     .top = 100,
                     .width = 200,
                     .height = 60,
                     .bevelInner = bvLowered,
                     .bevelOuter = bvLowered,
                     .singleBorder = true},
                    {.name = "Button3",
                     .left = 10,
                     .top = 12,
                     .width = 120,
                     .height = 33,
                     .caption = "START",
                     .enabled = false},
                    {.name = "ComboBox1", .left = 310, .top = 104, .width = 190, .height = 21},
                    {.name = "ListBox1", .left = 310, .top = 130, .width = 190, .height = 60},
                    {.name = "ProgressBar1",
                     .left = 8,
                     .top = 224,
                     .width = 497,
                     .height = 16,
                     .smooth = true},
                    {.name = "StatusBar1",
                     .height = 19,
                     .alignBottom = true,
                     .panelWidths = {50, 130, 100, 50}},
                    {.name = "S1", .caption = "&Change port"},
                });
  }

  TButton Button1{this, "Button1"};
  TButton Button2{this, "Button2"};
  TImage Image1{this, "Image1"};
  TBevel Bevel1{this, "Bevel1"};
  TLabel Label1{this, "Label1"};
  TLabel Label2{this, "Label2"};
  TPanel Panel1{this, "Panel1"};
  TButton Button3{&Panel1, "Button3"};
  TComboBox ComboBox1{this, "ComboBox1"};
  TListBox ListBox1{this, "ListBox1"};
  TProgressBar ProgressBar1{this, "ProgressBar1"};
  TStatusBar StatusBar1{this, "StatusBar1"};
  TMenuItem S1{this, "S1"};
};

struct ShownBox {
  std::string caption, text;
  bool shown = false;
};

// Waits on a thread of its own for the next message box of the program, reads it and presses its
// OK button, as an operator would.
class MessageBoxAnswer {
 public:
  MessageBoxAnswer()
      : answering([this] {
          for (int tries = 0; tries < 500 && !seen.shown; ++tries) {
            EnumWindows(&MessageBoxAnswer::Answer, reinterpret_cast<LPARAM>(&seen));
            Sleep(10);
          }
        }) {}
  ShownBox Seen() {
    if (answering.joinable()) answering.join();
    return seen;
  }
  ~MessageBoxAnswer() {
    if (answering.joinable()) answering.join();
  }

 private:
  static BOOL CALLBACK Answer(HWND window, LPARAM found) {
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    auto& box = *reinterpret_cast<ShownBox*>(found);
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    box.caption = text;
    // A message box shows its text in the static control with the id 0xFFFF.
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
    box.text = text;
    box.shown = true;
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return FALSE;
  }

  ShownBox seen;
  std::thread answering;
};

class Win32Backend : public testing::Test {
 protected:
  void SetUp() override {
    backend = std::make_unique<Win32FormsBackend>();
    SetFormsBackend(backend.get());
    form = std::make_unique<SampleForm>();
  }
  void TearDown() override {
    // The windows go before the components they draw.
    backend.reset();
    SetFormsBackend(nullptr);
    form.reset();
    Application.title.clear();
  }

  HWND Window(const TControl& control) const {
    return static_cast<HWND>(backend->WindowOf(control));
  }
  HWND Shown(const TControl& control) {
    form->Show();
    Application.ProcessMessages();
    return Window(control);
  }
  static std::string Text(HWND window) {
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
  }
  // The control's rectangle in its parent's client area.
  static RECT Place(HWND window) {
    RECT place;
    GetWindowRect(window, &place);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&place), 2);
    return place;
  }
  // What a control shows at a point, once everything pending is drawn: read from the window's
  // own drawing surface, which the desktop may show a moment later.
  static COLORREF PixelAt(HWND window, int x, int y) {
    RedrawWindow(GetAncestor(window, GA_ROOT), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HDC context = GetDC(window);
    const COLORREF pixel = GetPixel(context, x, y);
    ReleaseDC(window, context);
    return pixel;
  }

  std::unique_ptr<Win32FormsBackend> backend;
  std::unique_ptr<SampleForm> form;
};

TEST_F(Win32Backend, AFormGetsItsWindowWhenFirstShownWithTheDesignedClientAreaAndCaption) {
  EXPECT_EQ(Window(*form), nullptr) << "no window before the form is shown";
  HWND window = Shown(*form);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(Text(window), "Sample");
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 511);
  EXPECT_EQ(client.bottom, 265) << "the menu bar lies outside the designed client area";
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 20);
  EXPECT_EQ(frame.top, 30);
  const auto style = GetWindowLongPtrA(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME) << "a single border is not sizeable";
}

TEST_F(Win32Backend, ControlsTakeTheirDesignedPlacesTextsAndStates) {
  Shown(*form);
  struct Expected {
    const TControl& control;
    RECT place;
    const char* text;
    bool visible, enabled;
  };
  const Expected table[] = {
      {form->Button1, {8, 8, 83, 33}, "&Update", true, true},
      {form->Button2, {8, 8, 83, 33}, "&Stop", false, true},
      {form->Image1, {368, 0, 505, 45}, "", true, true},
      {form->Bevel1, {8, 48, 505, 98}, "", true, true},
      {form->Label1, {13, 56, 497, 85}, "Label1", true, true},
      {form->Panel1, {100, 100, 300, 160}, "", true, true},
      {form->Button3, {10, 12, 130, 45}, "START", true, false},
      {form->ListBox1, {310, 130, 500, 190}, "", true, true},
      {form->ProgressBar1, {8, 224, 505, 240}, "", true, true},
      {form->StatusBar1, {0, 246, 511, 265}, "", true, true},
  };
  for (const Expected& expected : table) {
    SCOPED_TRACE(expected.control.name);
    HWND window = Window(expected.control);
    ASSERT_NE(window, nullptr);
    const RECT place = Place(window);
    EXPECT_EQ(place.left, expected.place.left);
    EXPECT_EQ(place.top, expected.place.top);
    EXPECT_EQ(place.right, expected.place.right);
    EXPECT_EQ(place.bottom, expected.place.bottom);
    if (*expected.text) {
      EXPECT_EQ(Text(window), expected.text);
    }
    EXPECT_EQ(IsWindowVisible(window) != FALSE, expected.visible);
    EXPECT_EQ(IsWindowEnabled(window) != FALSE, expected.enabled);
  }
  EXPECT_EQ(GetParent(Window(form->Button3)), Window(form->Panel1)) << "buttons sit on the panel";
  const RECT combo = Place(Window(form->ComboBox1));
  EXPECT_EQ(combo.left, 310);
  EXPECT_EQ(combo.top, 104);
  EXPECT_EQ(combo.right, 500);
}

TEST_F(Win32Backend, ControlsUseTheirDesignedFonts) {
  Shown(*form);
  struct Expected {
    const TControl& control;
    int height;
    int weight;
    const char* face;
  };
  const Expected table[] = {
      {form->Button1, -11, FW_NORMAL, "MS Sans Serif"},
      {form->Label1, -24, FW_BOLD, "MS Sans Serif"},
      {form->StatusBar1, -11, FW_NORMAL, "MS Sans Serif"},
  };
  for (const Expected& expected : table) {
    SCOPED_TRACE(expected.control.name);
    auto* font = reinterpret_cast<HFONT>(SendMessageA(Window(expected.control), WM_GETFONT, 0, 0));
    LOGFONTA made{};
    ASSERT_EQ(GetObjectA(font, sizeof made, &made), static_cast<int>(sizeof made));
    EXPECT_EQ(made.lfHeight, expected.height);
    EXPECT_EQ(made.lfWeight, expected.weight);
    EXPECT_STREQ(made.lfFaceName, expected.face);
  }
  form->Label1.SetFontHeight(-16);
  auto* font = reinterpret_cast<HFONT>(SendMessageA(Window(form->Label1), WM_GETFONT, 0, 0));
  LOGFONTA made{};
  GetObjectA(font, sizeof made, &made);
  EXPECT_EQ(made.lfHeight, -16) << "a new font height reaches a shown label";
}

TEST_F(Win32Backend, CaptionsVisibilityAndEnablingFollowTheComponents) {
  Shown(*form);
  form->Label1.SetCaption(" Program Ok ");
  form->Button1.Hide();
  form->Button2.Show();
  form->Button3.SetEnabled(true);
  form->SetCaption("Updater 2.7");
  EXPECT_EQ(Text(Window(form->Label1)), " Program Ok ") << "blanks are kept";
  EXPECT_FALSE(IsWindowVisible(Window(form->Button1)));
  EXPECT_TRUE(IsWindowVisible(Window(form->Button2)));
  EXPECT_TRUE(IsWindowEnabled(Window(form->Button3)));
  EXPECT_EQ(Text(Window(*form)), "Updater 2.7");
}

TEST_F(Win32Backend, LabelsDrawInTheirTextAndBackgroundColours) {
  Shown(*form);
  form->Label1.SetColor(clRed);
  form->Label1.SetFontColor(clWhite);
  HWND label = Window(form->Label1);
  HDC context = GetDC(label);
  const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(Window(*form), WM_CTLCOLORSTATIC,
                                                           reinterpret_cast<WPARAM>(context),
                                                           reinterpret_cast<LPARAM>(label)));
  EXPECT_EQ(GetTextColor(context), RGB(255, 255, 255));
  EXPECT_EQ(GetBkColor(context), RGB(255, 0, 0));
  LOGBRUSH painted{};
  GetObjectA(brush, sizeof painted, &painted);
  EXPECT_EQ(painted.lbColor, RGB(255, 0, 0)) << "the label's background is filled in its colour";
  ReleaseDC(label, context);

  const COLORREF shown = PixelAt(label, 1, 1);
  EXPECT_EQ(shown, RGB(255, 0, 0)) << "the screen shows the label's colour";
}

TEST_F(Win32Backend, ProgressBarsShowRangePositionAndState) {
  HWND bar = Shown(form->ProgressBar1);
  form->ProgressBar1.SetMax(200);
  form->ProgressBar1.SetPosition(50);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 200);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 50);
  form->ProgressBar1.SetPosition(250);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 200) << "a position beyond the end fills the bar";

  // The bar is full, so its middle shows the colour of its state.
  const COLORREF normal = PixelAt(bar, 248, 8);
  form->ProgressBar1.SetState(pbsError);
  const COLORREF error = PixelAt(bar, 248, 8);
  form->ProgressBar1.SetState(pbsPaused);
  const COLORREF paused = PixelAt(bar, 248, 8);
  EXPECT_GT(GetRValue(error), 200);
  EXPECT_LT(GetGValue(error), 64);
  EXPECT_GT(GetRValue(paused), 200);
  EXPECT_GT(GetGValue(paused), 160);
  EXPECT_LT(GetBValue(paused), 64);
  EXPECT_NE(normal, error);
  form->ProgressBar1.SetPosition(0);
  EXPECT_NE(PixelAt(Window(*form), 8, 224), PixelAt(Window(*form), 4, 222))
      << "an empty paused bar still shows its edge";
  form->ProgressBar1.SetPosition(200);
  form->ProgressBar1.SetState(pbsNormal);
  EXPECT_EQ(PixelAt(bar, 248, 8), normal) << "back to the normal state, back to its colour";
}

TEST_F(Win32Backend, StatusBarPanelsRunFromTheLeftAndTheLastToTheRightEdge) {
  // A window sets its port panel in its constructor, before it is first shown.
  form->StatusBar1.SetPanelText(0, "COM1");
  form->StatusBar1.SetPanelText(3, "info");
  HWND bar = Shown(form->StatusBar1);
  int edges[8] = {};
  ASSERT_EQ(SendMessageA(bar, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)), 4);
  EXPECT_EQ(edges[0], 50);
  EXPECT_EQ(edges[1], 180);
  EXPECT_EQ(edges[2], 280);
  EXPECT_EQ(edges[3], -1);

  char shown[64] = "";
  SendMessageA(bar, SB_GETTEXTA, 3, reinterpret_cast<LPARAM>(shown));
  EXPECT_STREQ(shown, "info") << "texts set before the first show are there";

  form->StatusBar1.SetPanelText(1, " Search Device ");
  form->StatusBar1.SetPanelText(0, "COM3");
  form->StatusBar1.SetPanelText(7, "dropped");
  char text[64] = "";
  SendMessageA(bar, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, " Search Device ");
  SendMessageA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "COM3");
}

TEST_F(Win32Backend, ComboAndListBoxesHoldTheComponentsItems) {
  Shown(*form);
  HWND combo = Window(form->ComboBox1);
  form->ComboBox1.Clear();
  for (const char* port : {"Communications Port (COM1)", "USB Serial Port (COM3)"})
    form->ComboBox1.AddItem(port);
  form->ComboBox1.SetItemIndex(1);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  char text[64] = "";
  SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "USB Serial Port (COM3)");
  form->ComboBox1.Clear();
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0) << "a cleared list is empty again";
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);

  form->ListBox1.AddItem("Row 0 column 6");
  form->ListBox1.AddItem("Row 0 column 9");
  EXPECT_EQ(SendMessageA(Window(form->ListBox1), LB_GETCOUNT, 0, 0), 2);
}

TEST_F(Win32Backend, TheMenuBarHoldsTheMenuItemsWithTheirStates) {
  HWND window = Shown(*form);
  HMENU bar = GetMenu(window);
  ASSERT_NE(bar, nullptr);
  char text[64] = "";
  GetMenuStringA(bar, FirstMenuCommand, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Change port");
  form->S1.SetEnabled(false);
  EXPECT_TRUE(GetMenuState(GetMenu(window), FirstMenuCommand, MF_BYCOMMAND) & MF_GRAYED);
  form->S1.SetEnabled(true);
  EXPECT_FALSE(GetMenuState(GetMenu(window), FirstMenuCommand, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(Win32Backend, TheOperatorsActionsReachTheComponents) {
  HWND window = Shown(*form);
  int update = 0, start = 0, menu = 0, doubleClicks = 0, closes = 0;
  form->Button1.onClick = [&update] { ++update; };
  form->Button3.onClick = [&start] { ++start; };
  form->S1.onClick = [&menu] { ++menu; };
  form->Label1.onDblClick = [&doubleClicks] { ++doubleClicks; };
  form->onClose = [&closes] { ++closes; };
  form->Button3.SetEnabled(true);
  for (const char* port : {"COM1", "COM3"}) form->ComboBox1.AddItem(port);

  SendMessageA(Window(form->Button1), BM_CLICK, 0, 0);
  SendMessageA(Window(form->Button3), BM_CLICK, 0, 0);
  SendMessageA(window, WM_COMMAND, FirstMenuCommand, 0);
  HWND label = Window(form->Label1);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(label), STN_DBLCLK),
               reinterpret_cast<LPARAM>(label));
  HWND combo = Window(form->ComboBox1);
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
  EXPECT_EQ(update, 1);
  EXPECT_EQ(start, 1) << "a button on a panel reaches its component too";
  EXPECT_EQ(menu, 1);
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(form->ComboBox1.itemIndex, 1);

  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(form->visible);
  EXPECT_TRUE(IsWindow(window)) << "closing hides the form's window, it does not destroy it";
  EXPECT_FALSE(IsWindowVisible(window));
}

// While the main form names a reason the session may not end; once it ends, the form's closing
// work runs (the port choice is stored) without a question.
TEST_F(Win32Backend, TheSessionEndWaitsForTheMainFormAndThenRunsItsClosing) {
  HWND window = Shown(*form);
  ASSERT_EQ(Application.mainForm, form.get());
  std::string reason = "An update is running.";
  int closes = 0;
  form->onSessionEndQuery = [&reason] { return reason; };
  form->onClose = [&closes] { ++closes; };
  EXPECT_FALSE(SendMessageA(window, WM_QUERYENDSESSION, 0, 0));
  reason.clear();
  EXPECT_TRUE(SendMessageA(window, WM_QUERYENDSESSION, 0, 0));
  SendMessageA(window, WM_ENDSESSION, FALSE, 0);
  EXPECT_EQ(closes, 0) << "the session goes on";
  SendMessageA(window, WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(closes, 1);
}

// A form active again, or the main form after a dialog closed with its button, has the keyboard
// on its focused button at once, so that Return presses it without a click on the window first.
TEST_F(Win32Backend, ClosingADialogMakesTheMainFormActiveWithItsFocusedButton) {
  HWND window = Shown(*form);
  form->Button1.SetFocus();
  SampleForm dialog;
  dialog.Show();
  Application.ProcessMessages();
  HWND dialogWindow = Window(dialog);
  ASSERT_EQ(GetActiveWindow(), dialogWindow);
  SetActiveWindow(window);  // as when a message box over the form ends
  EXPECT_EQ(GetFocus(), Window(form->Button1));
  SetActiveWindow(dialogWindow);
  dialog.Close();
  Application.ProcessMessages();
  EXPECT_EQ(GetActiveWindow(), window);
  EXPECT_EQ(GetFocus(), Window(form->Button1));
}

TEST_F(Win32Backend, AMovedFormKeepsItsNewPlace) {
  HWND window = Shown(*form);
  SetWindowPos(window, nullptr, 300, 220, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(form->left, 300);
  EXPECT_EQ(form->top, 220);
}

TEST_F(Win32Backend, ProcessMessagesCarriesOutWhatTheDesktopQueued) {
  HWND button = Shown(form->Button1);
  int clicks = 0;
  form->Button1.onClick = [&clicks] { ++clicks; };
  PostMessageA(button, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 0);
  Application.ProcessMessages();
  EXPECT_EQ(clicks, 1) << "a wait's message processing lets the operator's click through";
}

TEST_F(Win32Backend, AShownFormPutsTheKeyboardOnItsFirstControlAndReturnPressesIt) {
  HWND button = Shown(form->Button1);
  int clicks = 0;
  form->Button1.onClick = [&clicks] { ++clicks; };
  EXPECT_EQ(GetFocus(), button);
  PostMessageA(button, WM_KEYDOWN, VK_RETURN, 0);
  Application.ProcessMessages();
  EXPECT_EQ(clicks, 1);

  int starts = 0;
  form->Button3.onClick = [&starts] { ++starts; };
  form->Button3.SetEnabled(true);
  form->Button3.SetFocus();
  EXPECT_EQ(GetFocus(), Window(form->Button3));
  PostMessageA(Window(form->Button3), WM_KEYDOWN, VK_RETURN, 0);
  Application.ProcessMessages();
  EXPECT_EQ(starts, 1) << "also a button on a panel";
}

TEST_F(Win32Backend, TheMessageLoopRunsUntilTheMainFormCloses) {
  ASSERT_EQ(Application.mainForm, form.get());
  int clicks = 0;
  form->Button1.onClick = [&clicks] { ++clicks; };
  HWND window = Shown(*form);
  PostMessageA(Window(form->Button1), BM_CLICK, 0, 0);
  PostMessageA(window, WM_CLOSE, 0, 0);
  Application.Run();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(form->visible);
}

TEST_F(Win32Backend, AnExceptionOfAHandlerIsShownAndTheProgramGoesOn) {
  Application.SetTitle("KST CB 02.07.01.05");
  HWND button = Shown(form->Button1);
  int clicks = 0;
  form->Button1.onClick = [&clicks] {
    if (++clicks == 1) throw std::runtime_error("Invalid Port Com");
  };
  MessageBoxAnswer answer;
  SendMessageA(button, BM_CLICK, 0, 0);
  const ShownBox box = answer.Seen();
  EXPECT_TRUE(box.shown);
  EXPECT_EQ(box.text, "Invalid Port Com");
  EXPECT_EQ(box.caption, "KST CB 02.07.01.05") << "the application title names the box";
  SendMessageA(button, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 2) << "the button still works after the exception";
}

TEST_F(Win32Backend, AMessageBoxShowsItsTextAndCaptionAndAnswersOk) {
  MessageBoxAnswer answer;
  const int answered = Application.ShowMessageBox("Already in progress", "Updater 2.7",
                                                  MessageBoxOk | MessageBoxOnTop);
  const ShownBox box = answer.Seen();
  EXPECT_EQ(answered, MessageAnswerOk);
  EXPECT_EQ(box.text, "Already in progress");
  EXPECT_EQ(box.caption, "Updater 2.7");
}

// A question asked while a run goes on leaves its caller going: asking returns while the box is
// open, message processing goes on, and the operator's answer arrives from it.
TEST_F(Win32Backend, AQuestionLeavesItsCallerGoingAndItsAnswerComesFromMessageProcessing) {
  Shown(form->Button1);
  // The operator reads for a while, then presses Yes.
  std::thread operatorHand([] {
    HWND box = nullptr;
    for (int tries = 0; tries < 500 && box == nullptr; ++tries) {
      box = FindWindowA("#32770", "Updater 2.7");
      Sleep(10);
    }
    Sleep(300);
    if (box != nullptr) PostMessageA(box, WM_COMMAND, IDYES, 0);
  });
  int answer = 0;
  Application.AskMessageBox("Stop the update and close?", "Updater 2.7",
                            MessageBoxYesNo | MessageBoxIconWarning | MessageBoxSecondDefault,
                            form.get(), [&answer](int given) { answer = given; });
  EXPECT_EQ(answer, 0) << "asking waited for the answer";
  int rounds = 0;
  for (; rounds < 500 && answer == 0; ++rounds) {
    Application.ProcessMessages();
    Sleep(10);
  }
  operatorHand.join();
  EXPECT_EQ(answer, MessageAnswerYes);
  EXPECT_GT(rounds, 10) << "message processing went on while the question was open";
}

TEST_F(Win32Backend, TheApplicationWindowCarriesTheTitleAndOwnsTheForms) {
  Application.SetTitle("KST CB 02.07.01.05");
  HWND window = Shown(*form);
  HWND application = static_cast<HWND>(backend->ApplicationWindow());
  EXPECT_EQ(Text(application), "KST CB 02.07.01.05");
  EXPECT_EQ(GetWindow(window, GW_OWNER), application);
}

TEST_F(Win32Backend, LabelsMeasureTheirTextInTheirFont) {
  TFont font;
  const auto narrow = backend->MeasureText("iiii", font);
  const auto wide = backend->MeasureText("WWWW", font);
  font.height = -24;
  const auto tall = backend->MeasureText("WWWW", font);
  ASSERT_TRUE(narrow && wide && tall);
  EXPECT_GT(wide->width, narrow->width);
  EXPECT_GT(tall->height, wide->height);
  EXPECT_GT(tall->width, wide->width);
}

TEST_F(Win32Backend, ImagesDrawTheirLogoFromTheProgramsResources) {
  HWND image = Shown(form->Image1);
  // The primary logo is dark blue where the form around it is light grey.
  const COLORREF logo = PixelAt(image, 10, 22);
  EXPECT_LT(GetRValue(logo), 128);
  EXPECT_LT(GetGValue(logo), 160);
  const COLORREF form = PixelAt(Window(*this->form), 200, 40);
  EXPECT_GT(GetRValue(form), 160);
}

}  // namespace
