// kestrel_line, a gpsim module: the simulated chip's serial line at 115200 baud 8N2, bit by bit on
// its pins, to a pseudo-terminal that the updater opens as its port; the simulation paced to the
// wall clock; a reset line; and a control pipe that resets the chip, damages a byte on its way in
// and writes out the chip's memories.
//
// Its folder (where "port" and "control" appear) is $KESTREL_SIM_FOLDER. Commands, one a line:
//   reset                  pulls the chip's MCLR low for 10 us
//   damage N               the N-th byte from now on its way to the chip arrives with bit 0 flipped
//   dump NAME              writes NAME.flash.hex and NAME.eeprom.hex, then NAME.done
#define IN_MODULE
#include <gpsim/gpsim_time.h>
#include <gpsim/modules.h>
#include <gpsim/packages.h>
#include <gpsim/processor.h>
#include <gpsim/stimuli.h>
#include <gpsim/trigger.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

#include "firmware/gpsim/chip_memory.h"
#include "firmware/gpsim/host_line.h"

namespace {

constexpr double Baud = 115200;
constexpr int DataBits = 8;
constexpr int StopBits = 2;
constexpr double TickSeconds = 0.0005;  // how often the host line and the clock are looked at
constexpr double ResetSeconds = 0.00001;
// Behind the wall clock by more than this (gpsim halted, or slower than the chip), the pacing
// starts afresh instead of racing to catch up.
constexpr double MostLagSeconds = 0.05;
constexpr uint8_t DamageMask = 0x01;

using Clock = std::chrono::steady_clock;

double SecondsPerCycle() {
  return get_cycles().seconds_per_cycle();
}

guint64 CyclesIn(double seconds) {
  guint64 cycles = static_cast<guint64>(seconds / SecondsPerCycle() + 0.5);
  return cycles > 0 ? cycles : 1;
}

// A cycle breakpoint that calls back.
class Alarm : public TriggerObject {
 public:
  explicit Alarm(std::function<void()> action) : action_(std::move(action)) {}
  void At(guint64 cycle) { get_cycles().set_break(cycle, this); }
  void callback() override { action_(); }

 private:
  std::function<void()> action_;
};

// An output pin of the module: the line level it drives into the chip.
class DrivenPin : public IO_bi_directional {
 public:
  DrivenPin(const std::string& name, bool level) : IO_bi_directional(name.c_str()) {
    update_direction(IOPIN::DIR_OUTPUT, true);
    putState(level);
  }
};

// An input pin of the module that reports every level the chip drives.
class WatchedPin : public IO_bi_directional_pu {
 public:
  WatchedPin(const std::string& name, std::function<void(bool)> onLevel)
      : IO_bi_directional_pu(name.c_str()), onLevel_(std::move(onLevel)) {
    // The idle line is high, as a transceiver holds it while the chip's pin is still an input.
    update_pullup('1', true);
  }
  void setDrivenState(bool level) override {
    IO_bi_directional_pu::setDrivenState(level);
    onLevel_(level);
  }

 private:
  std::function<void(bool)> onLevel_;
};

// Host bytes to the chip's receiver: start bit, 8 data bits from bit 0, 2 stop bits, back to
// back while bytes wait.
class SerialOut {
 public:
  explicit SerialOut(DrivenPin& pin) : pin_(pin), alarm_([this] { NextBit(); }) {}

  void Queue(const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) {
      ++carried_;
      if (carried_ == damageAt_) byte ^= DamageMask;
      waiting_.push_back(byte);
    }
    if (bit_ < 0 && !waiting_.empty()) StartByte(get_cycles().get());
  }
  // The n-th byte from now (1: the next) arrives damaged.
  void DamageAfter(uint64_t n) { damageAt_ = carried_ + n; }

 private:
  void StartByte(guint64 now) {
    byte_ = waiting_.front();
    waiting_.pop_front();
    start_ = now;
    bit_ = 0;
    pin_.putState(false);
    Schedule();
  }
  // Edges fall on whole cycles nearest to their time from the start bit, so bit times do not drift.
  void Schedule() { alarm_.At(start_ + CyclesIn((bit_ + 1) / Baud)); }

  void NextBit() {
    ++bit_;
    if (bit_ <= DataBits) {
      pin_.putState(((byte_ >> (bit_ - 1)) & 1) != 0);
      Schedule();
    } else if (bit_ == DataBits + 1) {
      pin_.putState(true);
      bit_ += StopBits - 1;
      Schedule();
    } else if (waiting_.empty()) {
      bit_ = -1;
    } else {
      StartByte(get_cycles().get());
    }
  }

  DrivenPin& pin_;
  Alarm alarm_;
  std::deque<uint8_t> waiting_;
  uint8_t byte_ = 0;
  int bit_ = -1;  // -1: idle
  guint64 start_ = 0;
  uint64_t carried_ = 0;
  uint64_t damageAt_ = 0;
};

// The chip's transmitter to host bytes: a falling edge on the idle line starts a byte, each bit
// is read in its middle.
class SerialIn {
 public:
  explicit SerialIn(std::function<void(uint8_t)> onByte)
      : onByte_(std::move(onByte)), alarm_([this] { Sample(); }) {}

  void Level(bool level) {
    if (level_ && !level && bit_ < 0) {
      start_ = get_cycles().get();
      bit_ = 0;
      byte_ = 0;
      alarm_.At(start_ + CyclesIn(1.5 / Baud));
    }
    level_ = level;
  }

 private:
  void Sample() {
    if (bit_ < DataBits) {
      byte_ |= static_cast<uint8_t>(level_) << bit_;
      ++bit_;
      alarm_.At(start_ + CyclesIn((bit_ + 1.5) / Baud));
      return;
    }
    // The first stop bit: a low one is a framing error, and the byte is delivered all the same.
    bit_ = -1;
    onByte_(byte_);
  }

  std::function<void(uint8_t)> onByte_;
  Alarm alarm_;
  bool level_ = true;
  int bit_ = -1;  // -1: waiting for a start bit
  uint8_t byte_ = 0;
  guint64 start_ = 0;
};

// Holds the simulation back to the wall clock.
class WallPace {
 public:
  void Keep(guint64 cycle) {
    Clock::time_point now = Clock::now();
    double simulated = static_cast<double>(cycle - startCycle_) * SecondsPerCycle();
    double real = std::chrono::duration<double>(now - startTime_).count();
    if (!started_ || real - simulated > MostLagSeconds) {
      started_ = true;
      startCycle_ = cycle;
      startTime_ = now;
      return;
    }
    if (simulated > real)
      std::this_thread::sleep_for(std::chrono::duration<double>(simulated - real));
  }

 private:
  bool started_ = false;
  guint64 startCycle_ = 0;
  Clock::time_point startTime_;
};

class LineModule : public Module {
 public:
  static Module* Construct(const char* name) { return new LineModule(name); }

  explicit LineModule(const char* name)
      : Module(name, "Kestrel's serial line to a pseudo-terminal"),
        toChip_(new DrivenPin(std::string(name) + ".tx", true)),
        fromChip_(
            new WatchedPin(std::string(name) + ".rx", [this](bool level) { in_.Level(level); })),
        reset_(new DrivenPin(std::string(name) + ".reset", true)),
        out_(*toChip_),
        in_([this](uint8_t byte) { fromChipBytes_.push_back(byte); }),
        tick_([this] { Tick(); }),
        releaseReset_([this] { reset_->putState(true); }) {
    create_pkg(3);
    assign_pin(1, toChip_);
    assign_pin(2, fromChip_);
    assign_pin(3, reset_);
    for (IOPIN* pin : {static_cast<IOPIN*>(toChip_), static_cast<IOPIN*>(fromChip_),
                       static_cast<IOPIN*>(reset_)})
      addSymbol(pin);
    const char* folder = std::getenv("KESTREL_SIM_FOLDER");
    std::string error;
    folder_ = folder ? folder : ".";
    if (!host_.Open(folder_, error)) {
      std::cerr << "kestrel_line: " << error << "\n";
      return;
    }
    tick_.At(get_cycles().get() + 1);
  }

 private:
  void Tick() {
    guint64 now = get_cycles().get();
    pace_.Keep(now);
    if (!fromChipBytes_.empty()) {
      host_.Deliver(fromChipBytes_);
      fromChipBytes_.clear();
    }
    std::vector<uint8_t> sent = host_.TakeSent();
    if (!sent.empty()) out_.Queue(sent);
    for (const std::string& command : host_.TakeCommands()) Obey(command);
    tick_.At(now + CyclesIn(TickSeconds));
  }

  void Obey(const std::string& command) {
    std::istringstream words(command);
    std::string verb;
    words >> verb;
    if (verb == "reset") {
      reset_->putState(false);
      releaseReset_.At(get_cycles().get() + CyclesIn(ResetSeconds));
    } else if (verb == "damage") {
      uint64_t n = 0;
      if (words >> n && n > 0) out_.DamageAfter(n);
    } else if (verb == "dump") {
      std::string name;
      Processor* cpu = get_active_cpu();
      if (!(words >> name) || !cpu) return;
      std::string base = folder_ + "/" + name;
      WriteFileAtomically(base + ".flash.hex", FlashHex(*cpu));
      WriteFileAtomically(base + ".eeprom.hex", EepromHex(*cpu));
      WriteFileAtomically(base + ".done", "");
    } else {
      std::cerr << "kestrel_line: unknown command \"" << command << "\"\n";
    }
  }

  DrivenPin* toChip_;
  WatchedPin* fromChip_;
  DrivenPin* reset_;
  SerialOut out_;
  SerialIn in_;
  std::vector<uint8_t> fromChipBytes_;
  WallPace pace_;
  HostLine host_;
  std::string folder_;
  Alarm tick_;
  Alarm releaseReset_;
};

Module_Types Modules[] = {
    {{"kestrel_line", "kestrel_line"}, LineModule::Construct},
    {{nullptr, nullptr}, nullptr},
};

}  // namespace

extern "C" Module_Types* get_mod_list() {
  return Modules;
}
