// The simulated bootloader's side of the protocol: wake-up bytes, identification and release
// record, programming mode, checked program, fix and EEPROM frames, the follow-up frames of a
// production-line run, and the faults it was asked to inject. Bytes in, answer bytes out; the
// line and its timing are the caller's.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "device/device_options.h"
#include "device/device_record.h"
#include "device/wake_bytes.h"

struct RunCounts {
  int frames = 0;  // checked frames of all devices, resends not counted
  int resends = 0;
  // Injected: refusals, silences, noise bursts, N-only answers, the vanishing; the line's own
  // faults are counted by the line (line_faults.h).
  int faults = 0;
  int violations = 0;
  int ignoredBytes = 0;    // bytes that came while no device listened
  int droppedFrames = 0;   // frames cut off by a quiet line
  int discardedBytes = 0;  // bytes that came after a frame's end, with it
  int framesBeforeProgramMode = 0;
  int identifications = 0;
  WakeCounts wakes;
};

void StartBootloader(const DeviceOptions& options);

// Bytes the bootloader puts on the line `after` the byte that made it answer has arrived: at once,
// once an erase or write is done, or late by a fault.
struct TimedAnswer {
  std::chrono::microseconds after{0};
  std::vector<uint8_t> bytes;
};

// The bootloader's answers to one more received byte, in the order they were made (not always
// the order of their times); usually none.
std::vector<TimedAnswer> ReceiveByte(uint8_t byte);

// All bytes of one read from the line have been received. The updater sends nothing before it
// has the answer to a frame, so bytes that follow a frame's end in the same read are line damage,
// dropped as a bootloader drops what its receiver holds once it has answered.
void EndOfBurst();

// A frame has begun but not ended.
bool FramePending();
// The line went quiet in the middle of a frame: its first bytes are forgotten.
void DropPartialFrame();

// The K left on the line by an earlier run, once, when asked for: sent before the first answer.
std::vector<uint8_t> StaleAnswer();
// The device is back after vanishing: what it was receiving is lost, it vanishes no more.
void Reappear();

// Every device was written and, when asked to, answered once more; never with --stay.
bool AllDevicesDone();
// The frame after which the device is to vanish has been answered.
bool VanishDue();

const std::vector<DeviceRecord>& SimulatedDevices();
// When the bootloader erases its flash.
EraseRule ErasingRule();
const RunCounts& RunTotals();
// The constant that unscrambles a device's flash: given, worked out, or none (plain or unknown).
std::optional<uint8_t> FlashScrambleConstant(const DeviceRecord& device);
// The jump the device was given over its reset vector, unscrambled.
ReceivedJump JumpReceived(const DeviceRecord& device);

void ResetBootloader();
