// The desktop program of a build: start-up on the Qt renderer of the window components.
#include <QApplication>

#include "app/startup.h"
#include "forms/qt/qt_backend.h"

int main(int argc, char** argv) {
  QApplication qtApplication(argc, argv);
  // The program ends when its main form closes, not when Qt sees its last window go.
  qtApplication.setQuitOnLastWindowClosed(false);
  int exitCode = 0;
  {
    QtFormsBackend backend;
    SetFormsBackend(&backend);
    exitCode = RunProgram(argc, argv);
    SetFormsBackend(nullptr);
  }
  return exitCode;
}
