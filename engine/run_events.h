// What an update run reports to its front end (texts, progress, identification, busy and idle,
// the outcome) and what its waits ask of it; the engine knows no window, only this interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/frame_plan.h"

// The outcome of a search and programming run.
enum class RunCode : int8_t {
  Running = 1,
  Written = 0,
  NoResponse = -1,
  UserAbort = -2,
  ChecksumError = -3,
  IncompatibleBootloader = -4,
  PortNotUsable = -5,
  DeviceNotFound = -6,
  UnknownDevice = -7,
  NoImage = -8,
  ImageTooBig = -9,
  ImageNotSuitable = -10,
  // Shown with the generic " Error !! "; a front end may name the cause.
  LineEchoes = -11,               // the answers hold the wake-up bytes just sent
  AmbiguousIdentification = -12,  // a byte of the identification equals the closing K
  SkipRangeOverFirstBlock = -13,  // the release record's skip range would drop the reset jump
  // Shown as " CHK Error !! ": a refusal that may belong to an EEPROM byte already taken, which
  // cannot go out again after a later one.
  RefusalOutOfOrder = -14,
  // Shown as " CHK Error !! ": a refusal that came later than the device's longest answer time,
  // when no frame it could belong to was still open.
  RefusalTooLate = -15,
};

struct RunResult {
  RunCode code = RunCode::Running;
  // The text the outcome is shown with: " Program Ok ", " not Response ", the unsuitable image ...
  std::string text;
};

// The device as identified, and the codes of the image chosen for it.
struct Identification {
  bool versionSeen;
  uint8_t bootloaderVersion;
  uint8_t printIndex;
  uint8_t preparationCode;
  bool sendsRelease;
  std::string releaseText;
  uint8_t imagePrint;
  uint8_t imagePreparation;
};

enum class StatusPanel : uint8_t { Message, Device, Info };
enum class ProgressState : uint8_t { Normal, Paused };

class RunEvents {
 public:
  virtual ~RunEvents() = default;

  // Called at least every 5 ms while the engine waits.
  virtual void ProcessMessages() {}

  virtual void Busy() {}
  virtual void Idle() {}
  // Before the port is opened for a search; PortOpened once it has been tried.
  virtual void SearchStarted() {}
  virtual void PortOpened() {}
  virtual void SearchTry(int /*attempt*/, int /*tries*/) {}
  virtual void BarPosition(int /*position*/) {}
  virtual void BarMax(int /*max*/) {}
  virtual void BarSmooth(bool /*smooth*/) {}
  virtual void BarState(ProgressState /*state*/) {}
  virtual void PanelText(StatusPanel /*panel*/, const std::string& /*text*/) {}
  virtual void Resend(int /*attempt*/) {}
  virtual void Identified(const Identification& /*device*/) {}
  virtual void ImageMark(bool /*plain*/) {}
  // The image fills addresses 0 to end; words is its size in device addresses.
  virtual void ImageLoaded(int32_t /*words*/, int32_t /*end*/) {}
  // The program frames the write will send, in order (skipped blocks marked), and the EEPROM
  // bytes after them.
  virtual void Planned(const std::vector<ProgramBlock>& /*blocks*/, int32_t /*eepromBytes*/) {}
  virtual void Programming() {}
  // Before a program frame goes out (a skipped block included), and once the device took it with
  // its image bytes.
  virtual void ProgramFrame(int32_t /*address*/) {}
  virtual void FrameTaken(int32_t /*address*/, int32_t /*imageBytes*/) {}
  virtual void FixBlock() {}
  // Before an EEPROM byte's frame goes out, and once the device wrote it.
  virtual void EepromByte(int32_t /*index*/) {}
  virtual void EepromWritten(int32_t /*index*/) {}
  // After every programming run: the images of a multi-device run still to be written.
  virtual void ImagesLeft(int /*remaining*/) {}
  virtual void Finished(const RunResult& /*result*/) {}
};

// The text a front end shows for the outcomes that have one of their own (" not Response ",
// " User Abort !! ", " CHK Error !! ", " Incompatible Bootloader !! "); empty for the others.
const char* RunCodeText(RunCode code);
