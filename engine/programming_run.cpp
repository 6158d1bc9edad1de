// The programming run after a successful search: checks of version, image, size and suitability,
// programming mode, the write and its outcome, and the follow-ups of multi-device runs.
#include "engine/programming_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/checked_frame.h"
#include "engine/compatibility.h"
#include "engine/frame_writer.h"
#include "engine/link.h"
#include "engine/reply.h"
#include "engine/run_events.h"
#include "engine/run_state.h"
#include "engine/search.h"
#include "images/chip_layout.h"
#include "images/names.h"
#include "images/region_table.h"

namespace {

constexpr uint8_t EnterProgramByte = 0xCC;
constexpr uint8_t FirstIncompatibleVersion = 33;
constexpr int ReleaseRecordPolls = 251;
// Board index assumed for a bootloader that does not report its board.
constexpr uint8_t OldBootloaderPrint = 2;
// Column of the chip-72 image: its device gets two seconds before the next search.
constexpr uint8_t PausedColumn = 9;
// Tail bytes from this index on are cleared for the chips that fill their last block.
constexpr int32_t KeptTailBytes = 4;

struct RunPlan {
  const ChipInfo* chip = nullptr;
  int32_t addressUnit = 1;
  ImageWrite write;
};

int32_t LittleEndian16(const uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8);
}

void WaitReleaseRecord(RunState& run) {
  for (int poll = 0; poll < ReleaseRecordPolls && !run.device.recordComplete; ++poll) {
    PollReplies(run);
    PumpDelay(run, 5);
  }
}

// A device whose image was written earlier in this run; false when it is to be written again.
bool PassOverWrittenDevice(RunState& run, uint8_t column) {
  switch (run.pending->FollowUp(column)) {
    case WrittenFollowUp::Pause:
      run.link->SleepUntil(run.link->Now() + std::chrono::seconds(1));
      return true;
    case WrittenFollowUp::ClosingFrames:
      SendAccessFrame(run);
      PumpDelay(run, 300);
      ReadAndDiscard(run);
      SendFollowUpFrame(run);
      PumpDelay(run, 300);
      ReadAndDiscard(run);
      return true;
    default:
      return false;
  }
}

// The tail as the fix block carries it. A chip that fills its last block gets the bytes from the
// fifth on cleared in the column's own image (row 0); an image of a board of its own keeps them.
std::vector<uint8_t> TailAsWritten(const RunState& run, const ChipInfo& chip) {
  const uint8_t* tail = run.image.tailBytes;
  std::vector<uint8_t> bytes;
  if (tail != nullptr) bytes.assign(tail, tail + std::max(run.image.tailLength, 0));
  if (chip.fillLastBlock && tail == run.images->At(0, chip.column).tailBytes) {
    for (size_t i = KeptTailBytes; i < bytes.size(); ++i) bytes[i] = 0;
  }
  return bytes;
}

// Sizes of the run for a supported chip; false (already reported) when there is nothing to write.
bool PlanRun(RunState& run, RunPlan& plan) {
  const ChipInfo& chip = *plan.chip;
  const CurrentImageRecord& image = run.image;
  const uint8_t version = run.device.bootloaderVersion;
  const ChipLayoutRecord layout = LayoutOf(chip, version);
  ImageWrite& write = plan.write;
  plan.addressUnit = layout.addressUnit;
  write.geometry = {chip.blockSize, layout.addressUnit, chip.fillLastBlock, chip.eraseBytes};
  write.programEnd = ProgramEnd(chip, version);
  write.longestAnswer = std::chrono::milliseconds(FamilyFacts(chip.family).longestAnswerMs);
  write.tail = TailAsWritten(run, chip);
  write.program = image.programBytes;
  write.eeprom = image.eepromBytes;
  write.eepromCount = image.eepromCount;
  write.plain = image.plain != 0;
  const int32_t jumpLength = std::min(layout.jumpLength, image.programSize);
  write.jump.assign(layout.jumpBytes, layout.jumpBytes + std::max(jumpLength, 0));
  if (chip.family == ChipFamily::Pic18) {
    write.byteCount = std::min(image.programSize, write.programEnd);
  } else {
    write.byteCount = image.programSize;
    if (2 * write.programEnd < image.programSize) {
      run.Finish(RunCode::ImageTooBig, " Hex too Big !! ");
      return false;
    }
  }
  if (image.programSize <= 1) {
    run.Finish(RunCode::NoImage, " No Hex inside !! ");
    return false;
  }
  run.events->PanelText(StatusPanel::Device, chip.statusText);
  return true;
}

void ReadImageCodes(RunState& run, const ChipInfo& chip) {
  CurrentImageRecord& image = run.image;
  DeviceInfoRecord& device = run.device;
  int32_t offset = FamilyFacts(chip.family).imageCodesOffset;
  if (!image.plain && image.programSize > offset + 1) {
    uint8_t key = ScrambleKey(0, ScramblingEnabled);
    image.printIndex = image.programBytes[offset] ^ key;
    image.preparationCode = image.programBytes[offset + 1] ^ key;
  }
  // A record cut short on the line never closes; its skip fields may then hold any record byte,
  // and trusting them would leave blocks unwritten under a " Program Ok ".
  if (chip.family == ChipFamily::Pic24 && SendsReleaseRecord(device.bootloaderVersion) &&
      device.recordComplete) {
    device.skipStart = LittleEndian16(device.skipStartBytes);
    device.skipLength = LittleEndian16(device.skipLengthBytes);
  }
}

// The first block holds the jump into the bootloader over the reset vector (and on PIC18 the
// interrupt vectors): a device written without it starts an old application, or nothing.
bool SkipRangeDropsFirstBlock(RunState& run, const ImageWrite& write) {
  const std::vector<ProgramBlock> blocks = PlanProgramBlocks(
      write.byteCount, write.geometry, run.device.skipStart, run.device.skipLength);
  if (blocks.empty() || !blocks.front().skipped) return false;
  run.Finish(RunCode::SkipRangeOverFirstBlock, " Error !! ");
  return true;
}

// Image board 0 or 255 means "any board"; an old bootloader reports nothing to compare with.
bool ImageRefused(RunState& run) {
  const CurrentImageRecord& image = run.image;
  uint8_t imagePrint = image.printIndex;
  if (imagePrint == 0 || imagePrint == 255 || !run.device.versionSeen) return false;
  if (ImageSuitsDevice(run.device.printIndex, run.device.preparationCode, imagePrint,
                       image.preparationCode)) {
    return false;
  }
  char text[96];
  std::snprintf(text, sizeof text, "%s - Preparation %x", PrintName(imagePrint),
                image.preparationCode);
  run.Finish(RunCode::ImageNotSuitable, text);
  return true;
}

// Bootloaders from version 5 on wait for this byte before they take frames; their answer carries
// nothing the run needs. A stop request is the one outcome that counts: the wait consumes it, and
// nothing has been written yet. False when the operator stopped the run.
bool EnterProgrammingMode(RunState& run) {
  if (!run.device.versionSeen || run.device.bootloaderVersion < 5) return true;
  run.events->PanelText(StatusPanel::Message, "Entry in PrgMode");
  run.parser.ackReceived = 0;
  run.parser.refusalReceived = 0;
  if (!run.link->Write(&EnterProgramByte, 1) || WaitReply(run, 2000) != ReplyEvent::Stopped) {
    return true;
  }
  run.Finish(RunCode::UserAbort);
  return false;
}

// The run itself; ProgramDevice reports the images it leaves.
ProgramOutcome RunProgramming(RunState& run) {
  RunEvents& events = *run.events;
  DeviceInfoRecord& device = run.device;
  events.BarPosition(0);
  events.BarSmooth(false);
  if (device.bootloaderVersion >= FirstIncompatibleVersion) {
    events.Identified(IdentificationOf(run));
    run.Finish(RunCode::IncompatibleBootloader);
    return {};
  }
  if (SendsReleaseRecord(device.bootloaderVersion)) WaitReleaseRecord(run);
  if (!device.versionSeen) device.printIndex = OldBootloaderPrint;
  const uint8_t column = ChipColumn(device.chipCode);
  run.image = SelectImage(*run.images, device.chipCode, device.printIndex);
  const bool lineRun = run.options.multiDevice && run.pending != nullptr;
  if (lineRun && run.pending->Mark(column) == PendingMark::Written &&
      PassOverWrittenDevice(run, column)) {
    return {LineNext::NextDevice, 1};
  }

  RunPlan plan;
  plan.chip = FindChip(device.chipCode);
  if (plan.chip == nullptr) {
    run.Finish(RunCode::UnknownDevice, " Error !! ");
    return {};
  }
  if (!PlanRun(run, plan)) return {};
  ReadImageCodes(run, *plan.chip);
  events.ImageMark(run.image.plain != 0);
  events.Identified(IdentificationOf(run));
  if (ImageRefused(run) || SkipRangeDropsFirstBlock(run, plan.write)) return {};
  events.ImageLoaded(run.image.programSize / plan.addressUnit,
                     plan.write.byteCount / plan.addressUnit);
  if (!EnterProgrammingMode(run)) return {};
  events.Programming();
  plan.write.skipStart = device.skipStart;
  plan.write.skipLength = device.skipLength;
  if (WriteImage(run, plan.write) != FrameResult::Taken) return {};
  events.BarPosition(0);
  run.Finish(RunCode::Written, " Program Ok ");
  if (!lineRun) return {};
  run.pending->Done(column);
  if (column == PausedColumn) {
    PumpDelay(run, 2000);
    ReadAndDiscard(run);
  }
  const int left = run.pending->Count();
  return {left > 0 ? LineNext::NextDevice : LineNext::RunEnds, left};
}

}  // namespace

ProgramOutcome ProgramDevice(RunState& run) {
  const ProgramOutcome outcome = RunProgramming(run);
  run.events->ImagesLeft(outcome.imagesLeft);
  return outcome;
}
