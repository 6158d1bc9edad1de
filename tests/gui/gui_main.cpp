// The GUI tests run inside one QApplication, on the Qt platform CTest chose (offscreen). Listing
// the tests needs none, so the build can list them without a display.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

// The offscreen platform reports each window operation it cannot carry out (raising a window);
// only other messages are worth reading beside the test results.
QtMessageHandler qtHandler = nullptr;

void PassOnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (qtHandler && !message.startsWith("This plugin does not support"))
    qtHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QApplication application(argc, argv);
  qtHandler = qInstallMessageHandler(PassOnMessage);
  return RUN_ALL_TESTS();
}
