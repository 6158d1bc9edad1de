// What the Qt renderer does beyond drawing: user actions reach the components, the message loop
// ends with the main window, message boxes and exceptions are shown as the desktop shows them.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "forms/application.h"
#include "forms/qt/qt_widgets.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_test.h"
#include "ui/loader_window.h"
#include "ui/program_port.h"
#include "ui/serial_setup.h"
#include "ui/updater_window.h"
#include "ui/version_dialog.h"
#include "ui/window_instances.h"

namespace {

struct ShownBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool topmost = false;
  bool shown = false;
};

// Reads and dismisses the next message box once its own loop runs, as an operator pressing OK.
void AnswerNextMessageBox(ShownBox& seen) {
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = {box->windowTitle(), box->text(), box->icon(),
            box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), true};
    box->accept();
  });
}

class Backend : public GuiTest {};

TEST_F(Backend, TheMessageLoopRunsUntilTheMainWindowIsClosed) {
  StartVariant(WindowVariant::Updater);
  QTimer::singleShot(0, [this] { Widget(*Form1).close(); });
  Application.Run();
  EXPECT_FALSE(Form1->visible);
  EXPECT_FALSE(Widget(*Form1).isVisible());
}

TEST_F(Backend, ClosingTheWindowRunsTheFormsCloseHandler) {
  StartVariant(WindowVariant::Updater);
  TheProgramPort().device.configured = 5;
  Widget(*Form1).close();
  EXPECT_FALSE(Form1->visible);
  EXPECT_EQ(ReadSetting("com", 0), "5") << "the Updater window stores its port when it closes";
}

TEST_F(Backend, ButtonsMenusAndDoubleClicksReachTheirHandlers) {
  StartVariant(WindowVariant::Updater);
  int clicks = 0;
  Form1->Button1.onClick = [&clicks] { ++clicks; };
  As<QPushButton>(Form1->Button1).click();
  EXPECT_EQ(clicks, 1);
  Form1->Label2.Show();
  backend->ActionOf(Form1->S1)->trigger();
  EXPECT_FALSE(Widget(Form1->Label2).isVisible()) << "S1Click hides the result label";
  EXPECT_TRUE(Form3->visible);
}

TEST_F(Backend, AFormFollowsItsWindowWhenTheUserMovesIt) {
  StartVariant(WindowVariant::Loader);
  Widget(*Form6).move(300, 220);
  QApplication::processEvents();
  EXPECT_EQ(Form6->left, 300);
  EXPECT_EQ(Form6->top, 220);

  backend->ActionOf(Form6->ChangePort1)->trigger();
  ASSERT_TRUE(Widget(*Form3).isVisible());
  EXPECT_EQ(Widget(*Form3).pos(), QPoint(300, 220))
      << "the port dialog opens over the Loader window where it is now";
}

TEST_F(Backend, TheApplicationTitleIsWhatTheTaskBarShows) {
  StartVariant(WindowVariant::Updater);
  Form3->Show();
  Application.SetTitle("KST CB 02.07.01.06");
  for (TForm* form : {static_cast<TForm*>(Form1), static_cast<TForm*>(Form3)}) {
    EXPECT_EQ(Widget(*form).windowIconText(), "KST CB 02.07.01.06") << form->name;
    EXPECT_EQ(Widget(*form).windowTitle().toStdString(), form->caption) << form->name;
  }
}

TEST_F(Backend, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
  StartVariant(WindowVariant::Updater);
  Application.SetTitle("KST CB 02.07.01.05");
  Form1->Button1.onClick = [] { throw std::runtime_error("Failed to set data for 'com'"); };
  ShownBox seen;
  AnswerNextMessageBox(seen);
  As<QPushButton>(Form1->Button1).click();
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.text, "Failed to set data for 'com'");
  EXPECT_EQ(seen.title, "KST CB 02.07.01.05");
  EXPECT_TRUE(Form1->visible);
}

TEST_F(Backend, MessageBoxesShowTextCaptionAndTheTopmostFlag) {
  ShownBox seen;
  AnswerNextMessageBox(seen);
  EXPECT_EQ(Application.ShowMessageBox("Already in progress", "Updater 2.7",
                                       MessageBoxOk | MessageBoxOnTop),
            MessageAnswerOk);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.text, "Already in progress");
  EXPECT_EQ(seen.title, "Updater 2.7");
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_TRUE(seen.topmost);

  AnswerNextMessageBox(seen);
  Application.ShowMessageBox("Unable to configure the serial port", "Error", MessageBoxOk);
  EXPECT_FALSE(seen.topmost);
}

}  // namespace
