// The port setup dialog over a small fake device tree, its reading of port names, and the version
// dialog with its caption and catalogue lines.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/identity.h"
#include "forms/qt/qt_widgets.h"
#include "images/catalogue.h"
#include "serial/discovery.h"
#include "tests/gui/gui_test.h"
#include "ui/program_engine.h"
#include "ui/program_port.h"
#include "ui/serial_setup.h"
#include "ui/updater_window.h"
#include "ui/version_dialog.h"
#include "ui/window_instances.h"

namespace fs = std::filesystem;

namespace {

class Dialogs : public GuiTest {
 protected:
  // A machine with a built-in UART as COM1 and a USB serial adapter as COM33.
  void FakePorts() {
    const fs::path sys = folder + "/sys", dev = folder + "/dev";
    fs::create_directories(dev);
    for (const char* node : {"ttyS0", "ttyUSB0"}) std::ofstream(dev / node);

    const fs::path uart = sys / "devices/platform/serial8250/tty/ttyS0";
    fs::create_directories(uart);
    fs::create_directories(sys / "bus/platform/drivers/serial8250");
    fs::create_symlink(sys / "bus/platform/drivers/serial8250", uart / "driver");
    const fs::path usb = sys / "devices/usb1/1-1";
    fs::create_directories(usb / "1-1:1.0/ttyUSB0");
    std::ofstream(usb / "product") << "CP2102 USB to UART Bridge Controller\n";

    fs::create_directories(sys / "class/tty/ttyS0");
    fs::create_symlink(uart, sys / "class/tty/ttyS0/device");
    std::ofstream(sys / "class/tty/ttyS0/type") << "4\n";
    fs::create_directories(sys / "class/tty/ttyUSB0");
    fs::create_symlink(usb / "1-1:1.0/ttyUSB0", sys / "class/tty/ttyUSB0/device");

    UsePlaces(sys.string(), dev.string());
  }
  void NoPorts() {
    fs::create_directories(folder + "/empty");
    UsePlaces(folder + "/empty", folder + "/empty");
  }
  static void UsePlaces(const std::string& sys, const std::string& dev) {
    SystemPlaces places;
    places.sysfsRoot = sys;
    places.devRoot = dev;
    TheProgramPort().ports.UsePlaces(places);
  }
  void OpenSetup() {
    backend->ActionOf(Form1->S1)->trigger();
    ASSERT_TRUE(Widget(*Form3).isVisible());
  }
  // A key pressed where the dialog has the keyboard.
  void Key(int key) {
    QApplication::processEvents();
    QWidget* focused = Widget(*Form3).focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing in the dialog has the keyboard";
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(focused, &press);
  }
  // Answers the next message box with the button given once its own loop runs; its text, or
  // empty when none came.
  void AnswerNextBox(QMessageBox::StandardButton answer, QString& text) {
    QTimer::singleShot(0, [answer, &text] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      text = box->text();
      box->button(answer)->click();
    });
  }
  QStringList Items(const TControl& combo) {
    QStringList items;
    auto& widget = As<QComboBox>(combo);
    for (int i = 0; i < widget.count(); ++i) items << widget.itemText(i);
    return items;
  }
};

TEST_F(Dialogs, SetupListsThePresentPortsAndPreselectsTheConfiguredOne) {
  FakePorts();
  StartVariant(WindowVariant::Updater);
  TheProgramPort().device.configured = 32;
  OpenSetup();
  EXPECT_EQ(Widget(*Form3).windowTitle(), "Setup");
  EXPECT_EQ(Items(Form3->ComboBox1), QStringList({"Communications Port (COM1)",
                                                  "CP2102 USB to UART Bridge Controller (COM33)"}));
  EXPECT_EQ(Items(Form3->ComboBox2), QStringList({"COM1", "COM33"}));
  EXPECT_FALSE(Widget(Form3->ComboBox2).isVisible());
  EXPECT_EQ(As<QComboBox>(Form3->ComboBox1).currentIndex(), 1);
  EXPECT_EQ(As<QPushButton>(Form3->Button1).text(), "&Ok");
  EXPECT_EQ(As<QPushButton>(Form3->Button2).text(), "&Cancel");
}

TEST_F(Dialogs, OkMakesTheChosenPortTheConfiguredOneAndOpensIt) {
  FakePorts();
  StartVariant(WindowVariant::Updater);
  TheProgramPort().device.configured = 32;
  OpenSetup();
  emit As<QComboBox>(Form3->ComboBox1).activated(0);
  EXPECT_EQ(Form3->ComboBox1.itemIndex, 0) << "the operator's choice reaches the component";
  As<QPushButton>(Form3->Button1).click();
  EXPECT_EQ(TheProgramPort().device.configured, 0);
  EXPECT_EQ(TheProgramPort().device.opened, 0) << "the new port was opened";
  EXPECT_FALSE(Widget(*Form3).isVisible());
}

TEST_F(Dialogs, CancelUndoesTheChoiceAndKeepsThePort) {
  FakePorts();
  StartVariant(WindowVariant::Updater);
  TheProgramPort().device.configured = 32;
  const int16_t opened = TheProgramPort().device.opened;
  OpenSetup();
  emit As<QComboBox>(Form3->ComboBox1).activated(0);
  As<QPushButton>(Form3->Button2).click();
  EXPECT_EQ(TheProgramPort().device.configured, 32);
  EXPECT_EQ(TheProgramPort().device.opened, opened);
  EXPECT_EQ(As<QComboBox>(Form3->ComboBox1).currentIndex(), 1);
  EXPECT_FALSE(Widget(*Form3).isVisible());
}

// The operator's keyboard: at every show the port list has it, so that Down and Up choose a port,
// and Return there presses Ok (Tab and Return on Ok the first time, as an operator would).
TEST_F(Dialogs, EachShowGivesThePortListTheKeyboardAndReturnThereTakesTheChoice) {
  FakePorts();
  StartVariant(WindowVariant::Updater);
  TheProgramPort().device.configured = 0;
  OpenSetup();
  Key(Qt::Key_Down);
  EXPECT_EQ(Form3->ComboBox1.itemIndex, 1);
  Key(Qt::Key_Tab);
  Key(Qt::Key_Return);
  EXPECT_EQ(TheProgramPort().device.configured, 32) << "Ok took COM33";
  EXPECT_FALSE(Widget(*Form3).isVisible());

  OpenSetup();
  Key(Qt::Key_Up);
  EXPECT_EQ(Form3->ComboBox1.itemIndex, 0) << "the second show's list takes the arrows too";
  Key(Qt::Key_Return);
  EXPECT_EQ(TheProgramPort().device.configured, 0) << "Return in the list pressed Ok";
  EXPECT_FALSE(Widget(*Form3).isVisible());
}

TEST_F(Dialogs, ReturnInThePortListPressesNoDisabledOk) {
  FakePorts();
  StartVariant(WindowVariant::Updater);
  TheProgramPort().device.configured = 0;
  OpenSetup();
  Key(Qt::Key_Down);
  Form3->Button1.SetEnabled(false);  // as while an update runs
  Key(Qt::Key_Return);
  EXPECT_EQ(TheProgramPort().device.configured, 0);
  EXPECT_TRUE(Widget(*Form3).isVisible());
}

// Closing the dialog by its window (Alt+F4, the close button) with another port chosen asks
// whether to take it; unchanged, it closes without a question.
TEST_F(Dialogs, ClosingTheDialogWithAnotherPortChosenAsksWhetherToTakeIt) {
  FakePorts();
  StartVariant(WindowVariant::Updater);
  for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    TheProgramPort().device.configured = 0;
    OpenSetup();
    Key(Qt::Key_Down);
    QString asked;
    AnswerNextBox(answer, asked);
    Widget(*Form3).close();
    EXPECT_TRUE(asked.contains("COM33")) << asked.toStdString();
    EXPECT_EQ(TheProgramPort().device.configured, answer == QMessageBox::Yes ? 32 : 0);
    EXPECT_FALSE(Widget(*Form3).isVisible());
  }
  OpenSetup();
  QString asked;
  AnswerNextBox(QMessageBox::Yes, asked);
  Widget(*Form3).close();
  QApplication::processEvents();
  EXPECT_TRUE(asked.isEmpty()) << "nothing to ask: " << asked.toStdString();
  EXPECT_FALSE(Widget(*Form3).isVisible());
}

TEST_F(Dialogs, EveryShowListsAfreshAndAnUnlistedPortPreselectsTheFirst) {
  NoPorts();
  StartVariant(WindowVariant::Updater);
  TheProgramPort().device.configured = 4;
  OpenSetup();
  EXPECT_TRUE(Items(Form3->ComboBox1).isEmpty()) << "the design-time COM1..COM12 never show";
  EXPECT_EQ(As<QComboBox>(Form3->ComboBox1).currentIndex(), -1);
  As<QPushButton>(Form3->Button1).click();
  EXPECT_EQ(TheProgramPort().device.configured, 0) << "no port listed gives COM1";

  FakePorts();
  TheProgramPort().device.configured = 9;
  OpenSetup();
  EXPECT_EQ(Items(Form3->ComboBox2).size(), 2);
  EXPECT_EQ(As<QComboBox>(Form3->ComboBox1).currentIndex(), 0);
}

TEST_F(Dialogs, PortNamesAreReadWhateverTheCaseOfTheirPrefix) {
  StartVariant(WindowVariant::Updater);
  TComboBox& names = Form3->ComboBox2;
  for (const char* name : {"COM3", "com7", "Com12", "COM256", "COM", "COMx", "LPT1", "COM0"})
    names.AddItem(name);
  const struct {
    int16_t position;
    int16_t index;
  } cases[] = {{0, 2},  {1, 6},  {2, 11}, {3, 255}, {4, 0},
               {5, -1}, {6, -1}, {7, -1}, {-1, 0},  {8, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(Form3->PortIndexAtPosition(c.position), c.index) << "position " << c.position;
  EXPECT_EQ(Form3->PortListPosition(6), 1) << "com7 is found for index 6";
  EXPECT_EQ(Form3->PortListPosition(99), 0);
}

TEST_F(Dialogs, VersionDialogShowsTheCatalogueUnderTheIdentityAndBuildTime) {
  StartVariant(WindowVariant::Updater);
  QWidget& label = Widget(Form1->Label1);
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), label.mapToGlobal(QPointF(5, 5)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&label, &click);

  ASSERT_TRUE(Widget(*Form4).isVisible());
  EXPECT_EQ(Widget(*Form4).windowTitle().toStdString(),
            std::string(DisplayIdentity()) + "   [ " + BuildTime() + " - " + BuildDate() + " ]");
  auto& list = As<QListWidget>(Form4->ListBox1);
  EXPECT_EQ(list.font().family(), "Courier");
  const std::vector<std::string> lines = CatalogueLines(CarriedImages());
  ASSERT_EQ(list.count(), static_cast<int>(lines.size()));
  EXPECT_EQ(list.item(0)->text(), "Device - Print          - Preparation");
  for (int i = 0; i < list.count(); ++i) EXPECT_EQ(list.item(i)->text().toStdString(), lines[i]);

  As<QPushButton>(Form4->Button1).click();
  EXPECT_FALSE(Widget(*Form4).isVisible());
  Form1->Label1DblClick();
  EXPECT_EQ(list.count(), static_cast<int>(lines.size())) << "a second show lists the same lines";
}

}  // namespace
