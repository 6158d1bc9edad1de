// What the run of one attempt tells the station that started it, as machine lines among its
// output: the device found, the progress, each device's record and the end; written by the run,
// read by the station.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/run_figures.h"
#include "engine/run_events.h"

class UpdateSession;

enum class StationLineKind : uint8_t { Found, Progress, Record, End };

struct StationLine {
  StationLineKind kind = StationLineKind::End;
  std::string text;  // Found: the device; Record: the JSON record; End: the outcome in words
  int percent = 0;
  long done = 0;
  long total = 0;
  RunCode code = RunCode::Running;  // End
  bool succeeded = false;           // End
};

// Reads one line of a run's output (without its line end); false when it is not a machine line.
bool ReadStationLine(const std::string& line, StationLine& parsed);

// The run's side: listens to its session and writes the lines to `out`.
class StationReporter : public RunEvents {
 public:
  StationReporter(const UpdateSession& session, std::ostream& out) : session_(session), out_(out) {}

  // Hands each device's record to the station instead of the record file.
  DeviceEnded RecordSender();
  // The run's end, once.
  void Ended(bool succeeded, const std::string& words);

  void Identified(const Identification& device) override;
  void Planned(const std::vector<ProgramBlock>& blocks, int32_t eepromBytes) override;
  void FrameTaken(int32_t address, int32_t imageBytes) override;
  void EepromWritten(int32_t index) override;

 private:
  void Send(const std::string& fields);
  void SendProgress();

  const UpdateSession& session_;
  std::ostream& out_;
  long programDone_ = 0;
  long eepromDone_ = 0;
  long total_ = 0;
  int percentSent_ = -1;
};
