// The frame writer of the programming run.
#include "engine/frame_writer.h"

#include <algorithm>

#include "engine/frame_sender.h"
#include "engine/reply.h"
#include "engine/run_events.h"
#include "engine/run_state.h"
#include "images/region_table.h"

namespace {

uint8_t KeyOf(int32_t address) {
  return ScrambleKey(static_cast<uint8_t>(address), ScramblingEnabled);
}

// Bytes the engine makes up go into a scrambled image's stream with the key of their frame.
uint8_t InsertKeyOf(const ImageWrite& write, int32_t address) {
  return write.plain ? 0 : KeyOf(address);
}

// The erase unit of the image byte at index: a resend that reaches into a unit starts at its
// first frame, which is where a bootloader erases it.
int32_t EraseUnitOf(const FrameGeometry& geometry, int32_t index) {
  return index / std::max(geometry.eraseBytes, geometry.blockSize);
}

// A slow bootloader may need time after a write before it takes the next frame.
void PauseAfterFrame(RunState& run) {
  if (run.options.framePause > 0) PumpDelay(run, run.options.framePause);
}

FrameResult Failed(RunState& run, FrameResult result) {
  ReportFrameFailure(run, result);
  return result;
}

// Every program frame must arrive: a silent bootloader ends the write like a refusing one, or a
// missing block would end in success.
FrameResult WriteProgram(RunState& run, const ImageWrite& write, FrameSender& sender) {
  RunEvents& events = *run.events;
  const FrameGeometry& geometry = write.geometry;
  events.BarPosition(0);
  events.BarMax(write.byteCount / geometry.addressUnit);
  const std::vector<uint8_t> jump =
      KeyedJump(write.jump.data(), static_cast<int32_t>(write.jump.size()), InsertKeyOf(write, 0));
  const std::vector<ProgramBlock> blocks =
      PlanProgramBlocks(write.byteCount, geometry, write.skipStart, write.skipLength);
  events.Planned(blocks, write.eepromCount);
  for (const ProgramBlock& block : blocks) {
    events.ProgramFrame(block.address);
    if (!block.last) {
      events.BarPosition(block.next);
      if (block.skipped) continue;
    }
    uint8_t fill = 0xFF ^ KeyOf(block.address);
    FrameResult result = sender.Send({ProgramFrameBytes(write.program, block, geometry, fill, jump),
                                      FrameKind::Program, EraseUnitOf(geometry, block.first)});
    if (result != FrameResult::Taken) return Failed(run, result);
    events.FrameTaken(block.address, block.count);
    PauseAfterFrame(run);
  }
  return FrameResult::Taken;
}

FrameResult WriteFixBlock(RunState& run, const ImageWrite& write, FrameSender& sender) {
  run.events->FixBlock();
  const FrameGeometry& geometry = write.geometry;
  FrameResult result = sender.Send(
      {FixFrameBytes(write.programEnd, geometry.blockSize, write.tail.data(),
                     static_cast<int32_t>(write.tail.size()), InsertKeyOf(write, write.programEnd)),
       FrameKind::Program, EraseUnitOf(geometry, write.programEnd * geometry.addressUnit)});
  if (result != FrameResult::Taken) return Failed(run, result);
  PauseAfterFrame(run);
  return result;
}

FrameResult WriteEeprom(RunState& run, const ImageWrite& write, FrameSender& sender) {
  if (write.eepromCount <= 0) return FrameResult::Taken;
  // A late refusal of a program frame can still be mended while no EEPROM byte has gone out.
  const FrameResult settled = sender.Settle();
  if (settled != FrameResult::Taken) return Failed(run, settled);
  RunEvents& events = *run.events;
  events.BarPosition(0);
  events.BarMax(write.eepromCount);
  for (int32_t i = 0; i < write.eepromCount; ++i) {
    events.EepromByte(i);
    FrameResult result = sender.Send({EepromFrameBytes(i, write.eeprom[i]), FrameKind::Eeprom, -1});
    if (result != FrameResult::Taken) return Failed(run, result);
    events.EepromWritten(i);
    PauseAfterFrame(run);
    events.BarPosition(i);
  }
  return FrameResult::Taken;
}

}  // namespace

FrameResult WriteImage(RunState& run, const ImageWrite& write) {
  FrameSender sender(run, write.longestAnswer);
  FrameResult result = WriteProgram(run, write, sender);
  if (result == FrameResult::Taken) result = WriteFixBlock(run, write, sender);
  if (result == FrameResult::Taken) result = WriteEeprom(run, write, sender);
  // The device may still refuse what it took last: its answer time is waited out before success.
  if (result == FrameResult::Taken) {
    result = sender.Settle();
    if (result != FrameResult::Taken) ReportFrameFailure(run, result);
  }
  return result;
}
