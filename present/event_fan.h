// One run's events handed to several listeners in turn (the texts, the figures, a notifier), so
// that none of them wraps another.
#pragma once

#include <vector>

#include "engine/run_events.h"

class EventFan : public RunEvents {
 public:
  // Listeners hear each event in the order they were added, and must outlive the fan.
  void Add(RunEvents& listener) { listeners_.push_back(&listener); }

  void ProcessMessages() override;
  void Busy() override;
  void Idle() override;
  void SearchStarted() override;
  void PortOpened() override;
  void SearchTry(int attempt, int tries) override;
  void BarPosition(int position) override;
  void BarMax(int max) override;
  void BarSmooth(bool smooth) override;
  void BarState(ProgressState state) override;
  void PanelText(StatusPanel panel, const std::string& text) override;
  void Resend(int attempt) override;
  void Identified(const Identification& device) override;
  void ImageMark(bool plain) override;
  void ImageLoaded(int32_t words, int32_t end) override;
  void Planned(const std::vector<ProgramBlock>& blocks, int32_t eepromBytes) override;
  void Programming() override;
  void ProgramFrame(int32_t address) override;
  void FrameTaken(int32_t address, int32_t imageBytes) override;
  void FixBlock() override;
  void EepromByte(int32_t index) override;
  void EepromWritten(int32_t index) override;
  void ImagesLeft(int remaining) override;
  void Finished(const RunResult& result) override;

 private:
  template <class Call>
  void Tell(Call call) {
    for (RunEvents* listener : listeners_) call(*listener);
  }

  std::vector<RunEvents*> listeners_;
};
