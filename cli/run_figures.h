// What the CLI counts of each device's run while its texts are shown: the program and EEPROM
// bytes the device took, the resends and the time; at the end of every device's run its record.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cli/line_figures.h"
#include "cli/measured_link.h"
#include "cli/run_record.h"
#include "engine/run_events.h"

class DevicePort;
class UpdateSession;

// The chip's name as the build knows it ("18F26k80"); empty for a chip it does not know.
std::string ChipNameOf(int chipCode);

// Called when a found device's run has ended, with its record.
using DeviceEnded = std::function<void(const DeviceRecord&)>;

// One listener of a session's events. The records name the configured port, the device it opens
// and its adapter, and carry the line's figures that `line` (when given) measures.
class RunFigures : public RunEvents {
 public:
  // The session, the port and the line must outlive the figures.
  RunFigures(const UpdateSession& session, const DevicePort& port, DeviceEnded onEnded,
             MeasuredLink* line = nullptr);

  // The records of the devices found so far, in order.
  const std::vector<DeviceRecord>& Records() const { return records_; }
  double SecondsSinceStart() const;

  void SearchStarted() override;
  void Resend(int attempt) override;
  void Planned(const std::vector<ProgramBlock>& blocks, int32_t eepromBytes) override;
  void Programming() override;
  void ProgramFrame(int32_t address) override;
  void FrameTaken(int32_t address, int32_t imageBytes) override;
  void FixBlock() override;
  void EepromByte(int32_t index) override;
  void EepromWritten(int32_t index) override;
  void ImagesLeft(int remaining) override;
  void Finished(const RunResult& result) override;

 private:
  using Clock = std::chrono::steady_clock;

  // The device's run as it stands: a frame counts once the device took it.
  struct DeviceCount {
    Clock::time_point start = Clock::now();
    int32_t programTotal = 0;
    int32_t programBytes = 0;
    int32_t eepromTotal = 0;
    int32_t eepromBytes = 0;
    int resends = 0;
    std::string frame;  // the last frame sent, as the live line names it
    DevicePhases phases;
  };

  void ShowFrame(const std::string& frame);
  void EndDevice();
  void AddAdapter(DeviceRecord& record) const;
  void AddLineFigures(DeviceRecord& record);

  const UpdateSession& session_;
  const DevicePort& port_;
  DeviceEnded onEnded_;
  MeasuredLink* line_;
  const Clock::time_point start_ = Clock::now();
  DeviceCount device_;
  std::vector<DeviceRecord> records_;
};
