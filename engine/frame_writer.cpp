// The frame writer of the programming run.
#include "engine/frame_writer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/frame_plan.h"
#include "engine/reply.h"
#include "forms/controls.h"
#include "images/chip_layout.h"
#include "images/region_table.h"
#include "ui/status.h"
#include "ui/upgrade_window.h"
#include "ui/windows.h"

namespace {

bool UpdaterOnScreen() {
  return Form6 == nullptr && Form5 == nullptr;
}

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

void ShowFrameStart(TStatusBar& statusBar, int32_t address) {
  if (!UpdaterOnScreen()) return;
  char text[48];
  std::snprintf(text, sizeof text, "Program %05d (%05x)", address, address);
  statusBar.SetPanelText(MessagePanel, text);
}

// Every program frame must arrive: a silent bootloader ends the write like a refusing one, or a
// missing block would end in success.
ResultCode WriteProgram(TProgressBar& progressBar, TStatusBar& statusBar, int32_t byteCount,
                        const FrameGeometry& geometry) {
  progressBar.SetPosition(0);
  progressBar.SetMax(byteCount / geometry.addressUnit);
  for (const ProgramBlock& block :
       PlanProgramBlocks(byteCount, geometry, DeviceInfo.skipStart, DeviceInfo.skipLength)) {
    ShowFrameStart(statusBar, block.address);
    if (!block.last) {
      progressBar.SetPosition(block.next);
      if (block.skipped) continue;
    }
    uint8_t fill = 0xFF ^ KeyOf(block.address);
    ResultCode code = Send(ProgramFrameBytes(CurrentImage.programBytes, block, geometry, fill));
    if (code < 0) return Failed(code);
  }
  return 0;
}

ResultCode WriteFixBlock(TStatusBar& statusBar, int32_t blockSize, int32_t programEnd) {
  if (Form6 == nullptr) statusBar.SetPanelText(MessagePanel, "Fix Program");
  ResultCode code = Send(FixFrameBytes(programEnd, blockSize, CurrentImage.tailBytes,
                                       CurrentImage.tailLength, InsertKeyOf(programEnd)));
  return code < 0 ? Failed(code) : 0;
}

TStatusBar* EepromStatusBar(TStatusBar& statusBar) {
  if (Form6 != nullptr) return nullptr;
  if (Form5 != nullptr) return &Form5->StatusBar1;
  return &statusBar;
}

ResultCode WriteEeprom(TProgressBar& progressBar, TStatusBar& statusBar) {
  if (CurrentImage.eepromCount <= 0) return 0;
  progressBar.SetPosition(0);
  progressBar.SetMax(CurrentImage.eepromCount);
  TStatusBar* messages = EepromStatusBar(statusBar);
  for (int32_t i = 0; i < CurrentImage.eepromCount; ++i) {
    if (messages != nullptr) {
      char text[32];
      std::snprintf(text, sizeof text, "Program EEP %d", i);
      messages->SetPanelText(MessagePanel, text);
    }
    ResultCode code = Send(EepromFrameBytes(i, CurrentImage.eepromBytes[i]));
    if (code < 0) return Failed(code);
    progressBar.SetPosition(i);
  }
  return 0;
}

}  // namespace

ResultCode WriteImage(TProgressBar& progressBar, TStatusBar& statusBar, int32_t byteCount,
                      int32_t blockSize, int32_t programEnd, int16_t fillLastBlock) {
  int32_t jumpLength = std::min(ChipLayout.jumpLength, CurrentImage.programSize);
  PatchJump(CurrentImage.programBytes, ChipLayout.jumpBytes, jumpLength, InsertKeyOf(0));
  FrameGeometry geometry{blockSize, ChipLayout.addressUnit, fillLastBlock != 0};
  ResultCode code = WriteProgram(progressBar, statusBar, byteCount, geometry);
  if (code == 0) code = WriteFixBlock(statusBar, blockSize, programEnd);
  if (code == 0) code = WriteEeprom(progressBar, statusBar);
  return code;
}
