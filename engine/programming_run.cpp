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
#include "engine/search.h"
#include "images/chip_layout.h"
#include "images/names.h"
#include "images/region_table.h"

uint8_t MultiDeviceMode;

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

void WaitReleaseRecord() {
  for (int poll = 0; poll < ReleaseRecordPolls && !DeviceInfo.recordComplete; ++poll) {
    PollReplies();
    PumpDelay(5);
  }
}

// A device whose image was written earlier in this run; false when it is to be written again.
bool PassOverWrittenDevice(uint8_t column) {
  switch (FollowUp(column)) {
    case 1:
      CurrentLink().SleepUntil(CurrentLink().Now() + std::chrono::seconds(1));
      return true;
    case 2:
      SendAccessFrame();
      PumpDelay(300);
      ReadAndDiscard();
      SendFollowUpFrame();
      PumpDelay(300);
      ReadAndDiscard();
      return true;
    default:
      return false;
  }
}

// The tail as the fix block carries it. A chip that fills its last block gets the bytes from the
// fifth on cleared in the column's own image (row 0); an image of a board of its own keeps them.
std::vector<uint8_t> TailAsWritten(const ChipInfo& chip) {
  const uint8_t* tail = CurrentImage.tailBytes;
  std::vector<uint8_t> bytes;
  if (tail != nullptr) bytes.assign(tail, tail + std::max(CurrentImage.tailLength, 0));
  if (chip.fillLastBlock && tail == RegionTable[0][chip.column].tailBytes) {
    for (size_t i = KeptTailBytes; i < bytes.size(); ++i) bytes[i] = 0;
  }
  return bytes;
}

// Sizes of the run for a supported chip; false (already reported) when there is nothing to write.
bool PlanRun(RunPlan& plan) {
  const ChipInfo& chip = *plan.chip;
  const uint8_t version = DeviceInfo.bootloaderVersion;
  const ChipLayoutRecord layout = LayoutOf(chip, version);
  ImageWrite& write = plan.write;
  plan.addressUnit = layout.addressUnit;
  write.geometry = {chip.blockSize, layout.addressUnit, chip.fillLastBlock};
  write.programEnd = ProgramEnd(chip, version);
  write.tail = TailAsWritten(chip);
  write.program = CurrentImage.programBytes;
  write.eeprom = CurrentImage.eepromBytes;
  write.eepromCount = CurrentImage.eepromCount;
  write.plain = CurrentImage.plain != 0;
  const int32_t jumpLength = std::min(layout.jumpLength, CurrentImage.programSize);
  write.jump.assign(layout.jumpBytes, layout.jumpBytes + std::max(jumpLength, 0));
  if (chip.family == ChipFamily::Pic18) {
    write.byteCount = std::min(CurrentImage.programSize, write.programEnd);
  } else {
    write.byteCount = CurrentImage.programSize;
    if (2 * write.programEnd < CurrentImage.programSize) {
      FinishRun(RunCode::ImageTooBig, " Hex too Big !! ");
      return false;
    }
  }
  if (CurrentImage.programSize <= 1) {
    FinishRun(RunCode::NoImage, " No Hex inside !! ");
    return false;
  }
  Events().PanelText(StatusPanel::Device, chip.statusText);
  return true;
}

void ReadImageCodes(const ChipInfo& chip) {
  int32_t offset = FamilyFacts(chip.family).imageCodesOffset;
  if (!CurrentImage.plain && CurrentImage.programSize > offset + 1) {
    uint8_t key = ScrambleKey(0, ScramblingEnabled);
    CurrentImage.printIndex = CurrentImage.programBytes[offset] ^ key;
    CurrentImage.preparationCode = CurrentImage.programBytes[offset + 1] ^ key;
  }
  // A record cut short on the line never closes; its skip fields may then hold any record byte,
  // and trusting them would leave blocks unwritten under a " Program Ok ".
  if (chip.family == ChipFamily::Pic24 && SendsReleaseRecord(DeviceInfo.bootloaderVersion) &&
      DeviceInfo.recordComplete) {
    DeviceInfo.skipStart = LittleEndian16(DeviceInfo.skipStartBytes);
    DeviceInfo.skipLength = LittleEndian16(DeviceInfo.skipLengthBytes);
  }
}

// The first block holds the jump into the bootloader over the reset vector (and on PIC18 the
// interrupt vectors): a device written without it starts an old application, or nothing.
bool SkipRangeDropsFirstBlock(const ImageWrite& write) {
  const std::vector<ProgramBlock> blocks = PlanProgramBlocks(
      write.byteCount, write.geometry, DeviceInfo.skipStart, DeviceInfo.skipLength);
  if (blocks.empty() || !blocks.front().skipped) return false;
  FinishRun(RunCode::SkipRangeOverFirstBlock, " Error !! ");
  return true;
}

// Image board 0 or 255 means "any board"; an old bootloader reports nothing to compare with.
bool ImageRefused() {
  uint8_t imagePrint = CurrentImage.printIndex;
  if (imagePrint == 0 || imagePrint == 255 || !DeviceInfo.versionSeen) return false;
  if (ImageSuitsDevice(DeviceInfo.printIndex, DeviceInfo.preparationCode, imagePrint,
                       CurrentImage.preparationCode)) {
    return false;
  }
  char text[96];
  std::snprintf(text, sizeof text, "%s - Preparation %x", PrintName(imagePrint),
                CurrentImage.preparationCode);
  FinishRun(RunCode::ImageNotSuitable, text);
  return true;
}

// Bootloaders from version 5 on wait for this byte before they take frames; their answer carries
// nothing the run needs. A stop request is the one outcome that counts: the wait consumes it, and
// nothing has been written yet. False when the operator stopped the run.
bool EnterProgrammingMode() {
  if (!DeviceInfo.versionSeen || DeviceInfo.bootloaderVersion < 5) return true;
  Events().PanelText(StatusPanel::Message, "Entry in PrgMode");
  ReplyParser.ackReceived = 0;
  ReplyParser.refusalReceived = 0;
  if (!CurrentLink().Write(&EnterProgramByte, 1) || WaitReply(2000) != ReplyEvent::Stopped)
    return true;
  ReportResult(-2);
  return false;
}

// The run itself; PrgMode reports what it returns as the images left.
int RunProgramming() {
  RunEvents& events = Events();
  events.BarPosition(0);
  events.BarSmooth(false);
  if (DeviceInfo.bootloaderVersion >= FirstIncompatibleVersion) {
    events.Identified(CurrentIdentification());
    ReportResult(-4);
    return 0;
  }
  if (SendsReleaseRecord(DeviceInfo.bootloaderVersion)) WaitReleaseRecord();
  if (!DeviceInfo.versionSeen) DeviceInfo.printIndex = OldBootloaderPrint;
  uint8_t column = SelectImage(DeviceInfo.chipCode, DeviceInfo.printIndex);
  if (MultiDeviceMode && PendingMark(column) == 0 && PassOverWrittenDevice(column)) return 1;

  RunPlan plan;
  plan.chip = FindChip(DeviceInfo.chipCode);
  if (plan.chip == nullptr) {
    FinishRun(RunCode::UnknownDevice, " Error !! ");
    return 0;
  }
  if (!PlanRun(plan)) return 0;
  ReadImageCodes(*plan.chip);
  events.ImageMark(CurrentImage.plain != 0);
  events.Identified(CurrentIdentification());
  if (ImageRefused() || SkipRangeDropsFirstBlock(plan.write)) return 0;
  events.ImageLoaded(CurrentImage.programSize / plan.addressUnit,
                     plan.write.byteCount / plan.addressUnit);
  if (!EnterProgrammingMode()) return 0;
  events.Programming();
  plan.write.skipStart = DeviceInfo.skipStart;
  plan.write.skipLength = DeviceInfo.skipLength;
  if (WriteImage(plan.write) < 0) return 0;
  events.BarPosition(0);
  FinishRun(RunCode::Written, " Program Ok ");
  MarkImageDone(column);
  if (!MultiDeviceMode) return 0;
  if (column == PausedColumn) {
    PumpDelay(2000);
    ReadAndDiscard();
  }
  return PendingImageCount;
}

}  // namespace

int PrgMode() {
  int remaining = RunProgramming();
  Events().ImagesLeft(remaining);
  return remaining;
}
