// The one program port of the windows.
#include "ui/program_port.h"

#include <memory>

namespace {

std::unique_ptr<ProgramPort>& Slot() {
  static std::unique_ptr<ProgramPort> program;
  return program;
}

}  // namespace

ProgramPort& TheProgramPort() {
  if (!Slot()) Slot() = std::make_unique<ProgramPort>();
  return *Slot();
}

ProgramPort& NewProgramPort(SystemPlaces places) {
  EndProgramPort();
  Slot() = std::make_unique<ProgramPort>(std::move(places));
  return *Slot();
}

void EndProgramPort() {
  Slot().reset();
}
