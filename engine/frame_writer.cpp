// The frame writer of the programming run.
#include "engine/frame_writer.h"

#include <algorithm>
#include <vector>

#include "engine/frame_plan.h"
#include "engine/reply.h"
#include "engine/run_events.h"
#include "images/chip_layout.h"
#include "images/region_table.h"

namespace {

uint8_t KeyOf(int32_t address) {
  return ScrambleKey(static_cast<uint8_t>(address), ScramblingEnabled);
}

// Bytes the engine makes up go into a scrambled image's stream with the key of their frame.
uint8_t InsertKeyOf(int32_t address) {
  return CurrentImage.plain ? 0 : KeyOf(address);
}

ResultCode Send(std::vector<uint8_t> frame) {
  int count = static_cast<int>(frame.size());
  frame.push_back(0);
  return SendChecked(frame.data(), count);
}

ResultCode Failed(ResultCode code) {
  ReportResult(code);
  return code;
}

// Every program frame must arrive: a silent bootloader ends the write like a refusing one, or a
// missing block would end in success.
ResultCode WriteProgram(int32_t byteCount, const FrameGeometry& geometry) {
  RunEvents& events = Events();
  events.BarPosition(0);
  events.BarMax(byteCount / geometry.addressUnit);
  for (const ProgramBlock& block :
       PlanProgramBlocks(byteCount, geometry, DeviceInfo.skipStart, DeviceInfo.skipLength)) {
    events.ProgramFrame(block.address);
    if (!block.last) {
      events.BarPosition(block.next);
      if (block.skipped) continue;
    }
    uint8_t fill = 0xFF ^ KeyOf(block.address);
    ResultCode code = Send(ProgramFrameBytes(CurrentImage.programBytes, block, geometry, fill));
    if (code < 0) return Failed(code);
  }
  return 0;
}

ResultCode WriteFixBlock(int32_t blockSize, int32_t programEnd) {
  Events().FixBlock();
  ResultCode code = Send(FixFrameBytes(programEnd, blockSize, CurrentImage.tailBytes,
                                       CurrentImage.tailLength, InsertKeyOf(programEnd)));
  return code < 0 ? Failed(code) : 0;
}

ResultCode WriteEeprom() {
  if (CurrentImage.eepromCount <= 0) return 0;
  RunEvents& events = Events();
  events.BarPosition(0);
  events.BarMax(CurrentImage.eepromCount);
  for (int32_t i = 0; i < CurrentImage.eepromCount; ++i) {
    events.EepromByte(i);
    ResultCode code = Send(EepromFrameBytes(i, CurrentImage.eepromBytes[i]));
    if (code < 0) return Failed(code);
    events.BarPosition(i);
  }
  return 0;
}

}  // namespace

ResultCode WriteImage(int32_t byteCount, int32_t blockSize, int32_t programEnd,
                      int16_t fillLastBlock) {
  int32_t jumpLength = std::min(ChipLayout.jumpLength, CurrentImage.programSize);
  PatchJump(CurrentImage.programBytes, ChipLayout.jumpBytes, jumpLength, InsertKeyOf(0));
  FrameGeometry geometry{blockSize, ChipLayout.addressUnit, fillLastBlock != 0};
  ResultCode code = WriteProgram(byteCount, geometry);
  if (code == 0) code = WriteFixBlock(blockSize, programEnd);
  if (code == 0) code = WriteEeprom();
  return code;
}
