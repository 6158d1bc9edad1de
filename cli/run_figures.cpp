// Counting a run's figures from the engine's events.
#include "cli/run_figures.h"

#include <algorithm>
#include <cstdio>

#include "app/identity.h"
#include "cli/record_file.h"
#include "cli/screen_log.h"
#include "engine/frame_plan.h"
#include "engine/update_session.h"
#include "images/chip_layout.h"
#include "images/names.h"
#include "images/region_table.h"
#include "serial/port_adapter.h"
#include "serial/port_names.h"
#include "serial/port_open.h"

namespace {

// A device that was written earlier in a multi-device run is passed over with no outcome of its
// own.
constexpr const char* PassedOverText = "passed over: written earlier in this run";

int32_t PlannedBytes(const std::vector<ProgramBlock>& blocks) {
  int32_t bytes = 0;
  for (const ProgramBlock& block : blocks) {
    if (!block.skipped) bytes += block.count;
  }
  return bytes;
}

}  // namespace

// The chip's name as its status text gives it: "Found 18F26k80" names 18F26k80.
std::string ChipNameOf(int chipCode) {
  const ChipInfo* chip = FindChip(chipCode);
  if (chip == nullptr) return "";
  const std::string text = chip->statusText;
  const std::string found = "Found ";
  return text.rfind(found, 0) == 0 ? text.substr(found.size()) : text;
}

RunFigures::RunFigures(const UpdateSession& session, const DevicePort& port, DeviceEnded onEnded,
                       MeasuredLink* line)
    : session_(session), port_(port), onEnded_(std::move(onEnded)), line_(line) {}

double RunFigures::SecondsSinceStart() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

void RunFigures::SearchStarted() {
  device_ = DeviceCount{};
  if (line_) device_.phases.firstAnswer = line_->Counts().answers;
}

void RunFigures::Resend(int) {
  ++device_.resends;
}

void RunFigures::Planned(const std::vector<ProgramBlock>& blocks, int32_t eepromBytes) {
  device_.programTotal = PlannedBytes(blocks);
  device_.eepromTotal = eepromBytes;
}

void RunFigures::Programming() {
  if (line_) device_.phases.program = line_->Counts();
}

void RunFigures::ProgramFrame(int32_t address) {
  char frame[32];
  std::snprintf(frame, sizeof frame, "frame 0x%06X", static_cast<unsigned>(address));
  ShowFrame(frame);
}

void RunFigures::FrameTaken(int32_t, int32_t imageBytes) {
  device_.programBytes += imageBytes;
}

void RunFigures::FixBlock() {
  device_.programBytes = device_.programTotal;
  ShowFrame("fix block");
}

void RunFigures::EepromByte(int32_t index) {
  if (line_ && !device_.phases.eeprom) device_.phases.eeprom = line_->Counts();
  char frame[32];
  std::snprintf(frame, sizeof frame, "EEPROM 0x%04X", static_cast<unsigned>(index));
  ShowFrame(frame);
}

void RunFigures::EepromWritten(int32_t index) {
  device_.eepromBytes = index + 1;
}

void RunFigures::ImagesLeft(int) {
  EndDevice();
}

void RunFigures::Finished(const RunResult& result) {
  if (line_ && !device_.phases.finished) device_.phases.finished = line_->Counts();
  if (result.code != RunCode::Written) return;
  device_.programBytes = device_.programTotal;
  device_.eepromBytes = device_.eepromTotal;
  ShowFrame(device_.frame);
}

void RunFigures::ShowFrame(const std::string& frame) {
  device_.frame = frame;
  LogFrame(frame, device_.programBytes + device_.eepromBytes,
           device_.programTotal + std::max(device_.eepromTotal, 0));
}

void RunFigures::AddAdapter(DeviceRecord& record) const {
  const PortAdapter adapter = PortAdapterOf(port_.Ports(), port_.configured);
  record.adapterVendorId = adapter.vendorId;
  record.adapterProductId = adapter.productId;
  record.adapterSerial = adapter.serialNumber;
}

void RunFigures::AddLineFigures(DeviceRecord& record) {
  if (!line_) return;
  if (!device_.phases.finished) device_.phases.finished = line_->Counts();
  record.baud = line_->BaudRate();
  const LineFigures figures = FiguresOf(device_.phases, record.programBytes, record.eepromBytes,
                                        line_->AnswerTimes(), record.baud);
  record.programBytesPerSecond = figures.programBytesPerSecond;
  record.eepromBytesPerSecond = figures.eepromBytesPerSecond;
  record.wireShare = figures.wireShare;
  record.medianAnswerMs = figures.medianAnswerMs;
  record.answers = figures.answers;
}

void RunFigures::EndDevice() {
  const RunResult& result = session_.LastResult();
  const Identification identification = session_.CurrentIdentification();
  const DeviceInfoRecord& found = session_.Device();
  DeviceRecord record;
  record.time = UtcTimeText();
  record.host = HostName();
  record.port = PortName(port_.configured);
  record.device = port_.Ports().PortDevicePath(port_.configured);
  record.build = DisplayIdentity();
  record.buildDate = BuildDate();
  record.chipCode = found.chipCode;
  record.chip = ChipNameOf(found.chipCode);
  record.printIndex = found.printIndex;
  record.board = PrintName(found.printIndex);
  record.preparationCode = found.preparationCode;
  record.bootloaderVersion = found.bootloaderVersion;
  record.versionSeen = found.versionSeen != 0;
  record.release = identification.releaseText;
  record.imageColumn = ChipColumn(found.chipCode);
  record.programBytes = device_.programBytes;
  record.eepromBytes = device_.eepromBytes;
  record.resends = device_.resends;
  record.seconds = std::chrono::duration<double>(Clock::now() - device_.start).count();
  record.outcome = static_cast<int>(result.code);
  record.outcomeText = result.code == RunCode::Running ? PassedOverText : result.text;
  AddAdapter(record);
  AddLineFigures(record);
  records_.push_back(record);
  if (onEnded_) onEnded_(record);
}
