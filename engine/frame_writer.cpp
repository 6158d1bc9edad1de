// The frame writer of the programming run.
#include "engine/frame_writer.h"

#include "engine/run_events.h"
#include "images/region_table.h"

namespace {

uint8_t KeyOf(int32_t address) {
  return ScrambleKey(static_cast<uint8_t>(address), ScramblingEnabled);
}

// Bytes the engine makes up go into a scrambled image's stream with the key of their frame.
uint8_t InsertKeyOf(const ImageWrite& write, int32_t address) {
  return write.plain ? 0 : KeyOf(address);
}

ResultCode Failed(ResultCode code) {
  ReportResult(code);
  return code;
}

// Every program frame must arrive: a silent bootloader ends the write like a refusing one, or a
// missing block would end in success.
ResultCode WriteProgram(const ImageWrite& write, FrameSender& sender) {
  RunEvents& events = Events();
  const FrameGeometry& geometry = write.geometry;
  events.BarPosition(0);
  events.BarMax(write.byteCount / geometry.addressUnit);
  const std::vector<uint8_t> jump =
      JumpPatch(write.jump.data(), static_cast<int32_t>(write.jump.size()), InsertKeyOf(write, 0));
  for (const ProgramBlock& block :
       PlanProgramBlocks(write.byteCount, geometry, write.skipStart, write.skipLength)) {
    events.ProgramFrame(block.address);
    if (!block.last) {
      events.BarPosition(block.next);
      if (block.skipped) continue;
    }
    uint8_t fill = 0xFF ^ KeyOf(block.address);
    ResultCode code = sender.Send(ProgramFrameBytes(write.program, block, geometry, fill, jump));
    if (code < 0) return Failed(code);
  }
  return 0;
}

ResultCode WriteFixBlock(const ImageWrite& write, FrameSender& sender) {
  Events().FixBlock();
  ResultCode code = sender.Send(
      FixFrameBytes(write.programEnd, write.geometry.blockSize, write.tail.data(),
                    static_cast<int32_t>(write.tail.size()), InsertKeyOf(write, write.programEnd)));
  return code < 0 ? Failed(code) : 0;
}

ResultCode WriteEeprom(const ImageWrite& write, FrameSender& sender) {
  if (write.eepromCount <= 0) return 0;
  RunEvents& events = Events();
  events.BarPosition(0);
  events.BarMax(write.eepromCount);
  for (int32_t i = 0; i < write.eepromCount; ++i) {
    events.EepromByte(i);
    ResultCode code = sender.Send(EepromFrameBytes(i, write.eeprom[i]));
    if (code < 0) return Failed(code);
    events.BarPosition(i);
  }
  return 0;
}

}  // namespace

ResultCode WriteImage(const ImageWrite& write) {
  FrameSender sender;
  ResultCode code = WriteProgram(write, sender);
  if (code == 0) code = WriteFixBlock(write, sender);
  if (code == 0) code = WriteEeprom(write, sender);
  return code;
}
