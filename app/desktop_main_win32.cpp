// The Windows desktop program of a build: start-up on the Win32 renderer of the window components.
#include "app/startup.h"
#include "forms/win32/backend_win32.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  {
    Win32FormsBackend backend;
    SetFormsBackend(&backend);
    exitCode = RunProgram(argc, argv);
    SetFormsBackend(nullptr);
  }
  return exitCode;
}
