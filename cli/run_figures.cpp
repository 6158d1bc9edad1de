// Counting a run's figures between the engine and the window's events.
#include "cli/run_figures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/identity.h"
#include "cli/line_figures.h"
#include "cli/record_file.h"
#include "cli/screen_log.h"
#include "engine/frame_plan.h"
#include "engine/update_session.h"
#include "images/chip_layout.h"
#include "images/names.h"
#include "images/region_table.h"
#include "serial/port_adapter.h"
#include "serial/port_names.h"
#include "serial/port_table.h"
#include "ui/program_port.h"

namespace {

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

int32_t PlannedBytes(const std::vector<ProgramBlock>& blocks) {
  int32_t bytes = 0;
  for (const ProgramBlock& block : blocks) {
    if (!block.skipped) bytes += block.count;
  }
  return bytes;
}

// The chip's name as its status text gives it: "Found 18F26k80" names 18F26k80.
std::string ChipName(const ChipInfo* chip) {
  if (chip == nullptr) return "";
  const std::string text = chip->statusText;
  const std::string found = "Found ";
  return text.rfind(found, 0) == 0 ? text.substr(found.size()) : text;
}

class FigureTap : public RunEvents {
 public:
  void ProcessMessages() override { inner->ProcessMessages(); }
  void Busy() override { inner->Busy(); }
  void Idle() override { inner->Idle(); }
  void SearchStarted() override {
    device = DeviceCount{};
    if (line) device.phases.firstAnswer = line->Counts().answers;
    inner->SearchStarted();
  }
  void PortOpened() override { inner->PortOpened(); }
  void SearchTry(int attempt, int tries) override { inner->SearchTry(attempt, tries); }
  void BarPosition(int position) override { inner->BarPosition(position); }
  void BarMax(int max) override { inner->BarMax(max); }
  void BarSmooth(bool smooth) override { inner->BarSmooth(smooth); }
  void BarState(ProgressState state) override { inner->BarState(state); }
  void PanelText(StatusPanel panel, const std::string& text) override {
    inner->PanelText(panel, text);
  }
  void Resend(int attempt) override {
    ++device.resends;
    inner->Resend(attempt);
  }
  void Identified(const Identification& identification) override {
    inner->Identified(identification);
  }
  void ImageMark(bool plain) override { inner->ImageMark(plain); }
  void ImageLoaded(int32_t words, int32_t end) override { inner->ImageLoaded(words, end); }
  void Planned(const std::vector<ProgramBlock>& blocks, int32_t eepromBytes) override {
    device.programTotal = PlannedBytes(blocks);
    device.eepromTotal = eepromBytes;
    inner->Planned(blocks, eepromBytes);
  }
  void Programming() override {
    if (line) device.phases.program = line->Counts();
    inner->Programming();
  }
  void ProgramFrame(int32_t address) override {
    char frame[32];
    std::snprintf(frame, sizeof frame, "frame 0x%06X", static_cast<unsigned>(address));
    ShowFrame(frame);
    inner->ProgramFrame(address);
  }
  void FrameTaken(int32_t address, int32_t imageBytes) override {
    device.programBytes += imageBytes;
    inner->FrameTaken(address, imageBytes);
  }
  void FixBlock() override {
    device.programBytes = device.programTotal;
    ShowFrame("fix block");
    inner->FixBlock();
  }
  void EepromByte(int32_t index) override {
    if (line && !device.phases.eeprom) device.phases.eeprom = line->Counts();
    char frame[32];
    std::snprintf(frame, sizeof frame, "EEPROM 0x%04X", static_cast<unsigned>(index));
    ShowFrame(frame);
    inner->EepromByte(index);
  }
  void EepromWritten(int32_t index) override {
    device.eepromBytes = index + 1;
    inner->EepromWritten(index);
  }
  void ImagesLeft(int remaining) override {
    inner->ImagesLeft(remaining);
    EndDevice();
  }
  void Finished(const RunResult& result) override {
    if (line && !device.phases.finished) device.phases.finished = line->Counts();
    inner->Finished(result);
    if (result.code == RunCode::Written) {
      device.programBytes = device.programTotal;
      device.eepromBytes = device.eepromTotal;
      ShowFrame(device.frame);
    }
  }

  RunEvents* inner = nullptr;
  UpdateSession* session = nullptr;
  MeasuredLink* line = nullptr;
  DeviceCount device;

 private:
  void ShowFrame(const std::string& frame) {
    device.frame = frame;
    LogFrame(frame, device.programBytes + device.eepromBytes,
             device.programTotal + std::max(device.eepromTotal, 0));
  }

  void EndDevice();
  void AddLineFigures(DeviceRecord& record);
};

struct RunFiguresState {
  FigureTap tap;
  bool counting = false;
  DeviceEnded onEnded;
  Clock::time_point start = Clock::now();
  std::vector<DeviceRecord> records;
};

RunFiguresState state;

// A device that was written earlier in a multi-device run is passed over with no outcome of its
// own.
constexpr const char* PassedOverText = "passed over: written earlier in this run";

void AddAdapter(DeviceRecord& record) {
  const DevicePort& port = TheProgramPort().device;
  const PortAdapter adapter = PortAdapterOf(port.Ports(), port.configured);
  record.adapterVendorId = adapter.vendorId;
  record.adapterProductId = adapter.productId;
  record.adapterSerial = adapter.serialNumber;
}

void FigureTap::AddLineFigures(DeviceRecord& record) {
  if (!line) return;
  if (!device.phases.finished) device.phases.finished = line->Counts();
  record.baud = line->BaudRate();
  const LineFigures figures = FiguresOf(device.phases, record.programBytes, record.eepromBytes,
                                        line->AnswerTimes(), record.baud);
  record.programBytesPerSecond = figures.programBytesPerSecond;
  record.eepromBytesPerSecond = figures.eepromBytesPerSecond;
  record.wireShare = figures.wireShare;
  record.medianAnswerMs = figures.medianAnswerMs;
  record.answers = figures.answers;
}

void FigureTap::EndDevice() {
  const UpdateSession& run = *session;
  const RunResult& result = run.LastResult();
  const Identification identification = run.CurrentIdentification();
  const DeviceInfoRecord& found = run.Device();
  DeviceRecord record;
  record.time = UtcTimeText();
  record.host = HostName();
  const DevicePort& port = TheProgramPort().device;
  record.port = PortName(port.configured);
  record.device = port.Ports().PortDevicePath(port.configured);
  record.build = DisplayIdentity();
  record.buildDate = BuildDate();
  record.chipCode = found.chipCode;
  record.chip = ChipName(FindChip(found.chipCode));
  record.printIndex = found.printIndex;
  record.board = PrintName(found.printIndex);
  record.preparationCode = found.preparationCode;
  record.bootloaderVersion = found.bootloaderVersion;
  record.versionSeen = found.versionSeen != 0;
  record.release = identification.releaseText;
  record.imageColumn = ChipColumn(found.chipCode);
  record.programBytes = device.programBytes;
  record.eepromBytes = device.eepromBytes;
  record.resends = device.resends;
  record.seconds = std::chrono::duration<double>(Clock::now() - device.start).count();
  record.outcome = static_cast<int>(result.code);
  record.outcomeText = result.code == RunCode::Running ? PassedOverText : result.text;
  AddAdapter(record);
  AddLineFigures(record);
  state.records.push_back(record);
  if (state.onEnded) state.onEnded(record);
}

}  // namespace

void StartRunFigures(DeviceEnded onEnded, MeasuredLink* line) {
  ResetRunFigures();
  state.onEnded = std::move(onEnded);
  state.tap.line = line;
  state.counting = true;
}

void TapRunEvents(UpdateSession& session) {
  if (!state.counting || &session.Events() == &state.tap) return;
  state.tap.inner = &session.Events();
  state.tap.session = &session;
  session.UseEvents(state.tap);
}

void StopRunFigures() {
  UpdateSession* session = state.tap.session;
  if (session != nullptr && &session->Events() == &state.tap) session->UseEvents(*state.tap.inner);
  state.tap.session = nullptr;
  state.counting = false;
}

const std::vector<DeviceRecord>& DeviceRecords() {
  return state.records;
}

double SecondsSinceStart() {
  return std::chrono::duration<double>(Clock::now() - state.start).count();
}

void ResetRunFigures() {
  StopRunFigures();
  state = RunFiguresState{};
}
