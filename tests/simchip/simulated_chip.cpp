// Runs gpsim as a child process with a start-up script that loads the bootloader and wires the
// kestrel_line module to the chip's EUSART and MCLR pins.
#include "tests/simchip/simulated_chip.h"

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/e2e/processes.h"

namespace {

using namespace std::chrono_literals;

constexpr auto StartTimeout = 20s;
constexpr auto DumpTimeout = 20s;
constexpr auto Poll = 10ms;

// The module's pins and the chip's: its line into RC7 (RX), RC6 (TX) out to it, and the reset,
// after which the chip runs on as a board's does (gpsim would halt).
std::string Script(const GpsimChipSetup& setup) {
  const std::string& chip = setup.chip;
  return "load \"" + setup.bootloader + "\"\n" + chip +
         ".frequency = " + std::to_string(static_cast<long>(setup.frequency)) + "\n" + chip +
         ".BreakOnReset = false\n" + "module library \"" + setup.module + "\"\n" +
         "module load kestrel_line line\n"
         "node line_in\n"
         "attach line_in line.tx " +
         chip + ".portc7\n" +
         "node line_out\n"
         "attach line_out line.rx " +
         chip + ".portc6\n" +
         "node reset\n"
         "attach reset line.reset " +
         chip + ".MCLR\n" + "run\n";
}

bool WaitFor(const std::string& path, std::chrono::steady_clock::duration timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(Poll);
  }
  return true;
}

}  // namespace

GpsimChip::~GpsimChip() {
  if (gpsim_ > 0) {
    kill(gpsim_, SIGKILL);
    WaitExit(gpsim_, 5s);
  }
}

bool GpsimChip::Start(const GpsimChipSetup& setup, const std::string& parent, std::string& error) {
  folder_ = parent + "/chip";
  std::filesystem::create_directories(folder_);
  {
    std::ofstream script(folder_ + "/start.stc");
    script << Script(setup);
  }
  gpsim_ = Spawn({setup.gpsim, "-i", "-S", "disable", "-c", folder_ + "/start.stc"},
                 {"KESTREL_SIM_FOLDER=" + folder_}, folder_ + "/gpsim.log");
  if (gpsim_ <= 0 || !WaitFor(folder_ + "/port", StartTimeout)) {
    error = "gpsim did not bring up the chip's line:\n" + Log();
    return false;
  }
  port_ = ReadFile(folder_ + "/port");
  while (!port_.empty() && port_.back() == '\n') port_.pop_back();
  return true;
}

void GpsimChip::Command(const std::string& line) {
  std::ofstream control(folder_ + "/control");
  control << line << "\n";
}

void GpsimChip::Reset() {
  Command("reset");
}

void GpsimChip::Damage(int n) {
  Command("damage " + std::to_string(n));
}

bool GpsimChip::ReadMemories(Memory& flash, Memory& eeprom) {
  std::string name = "memory" + std::to_string(++dumps_);
  Command("dump " + name);
  std::string base = folder_ + "/" + name;
  if (!WaitFor(base + ".done", DumpTimeout)) return false;
  flash = ReadHexMemory(base + ".flash.hex");
  eeprom = ReadHexMemory(base + ".eeprom.hex");
  return !flash.empty() && !eeprom.empty();
}

std::string GpsimChip::Log() const {
  return ReadFile(folder_ + "/gpsim.log");
}
