// The keyboard in the Qt windows: each main window starts with its start button focused and its
// focus frame shown, and Return presses the focused button, as Space does.
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "forms/application.h"
#include "tests/gui/gui_test.h"
#include "ui/loader_window.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/window_instances.h"

namespace {

class Keyboard : public GuiTest {};

// The loop runs TearDown and SetUp again for each variant, so each window starts from new program
// state; the first pass tears down the fixture's own SetUp.
TEST_F(Keyboard, EachMainWindowStartsFocusedAndReturnPressesTheFocusedButton) {
  const WindowVariant variants[] = {WindowVariant::Updater, WindowVariant::Upgrade,
                                    WindowVariant::Loader};
  for (WindowVariant variant : variants) {
    SCOPED_TRACE(static_cast<int>(variant));
    TearDown();
    SetUp();
    StartVariant(variant);
    // Pending show and focus events are processed before focus is read.
    QApplication::processEvents();
    // Form6 and Form5 are tested before Form1 because Form1 also exists when the Loader variant
    // runs.
    TButton& start = Form6 ? Form6->Button1 : Form5 ? Form5->Button1 : Form1->Button1;
    QWidget& window = Widget(*Application.mainForm);
    EXPECT_EQ(window.focusWidget(), &Widget(start)) << "the start button has the keyboard";
    EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange)) << "its focus frame shows";

    int clicks = 0;
    start.onClick = [&clicks] { ++clicks; };
    // Return and the keypad Enter are each sent once, hence two clicks.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(&Widget(start), &press);
    }
    EXPECT_EQ(clicks, 2);
    // One more Return after disabling must leave the count at 2.
    start.SetEnabled(false);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&Widget(start), &press);
    EXPECT_EQ(clicks, 2) << "a disabled button is not pressed";
  }
}

}  // namespace
