// Handing each event to every listener.
#include "present/event_fan.h"

void EventFan::ProcessMessages() {
  Tell([&](RunEvents& listener) { listener.ProcessMessages(); });
}

void EventFan::Busy() {
  Tell([&](RunEvents& listener) { listener.Busy(); });
}

void EventFan::Idle() {
  Tell([&](RunEvents& listener) { listener.Idle(); });
}

void EventFan::SearchStarted() {
  Tell([&](RunEvents& listener) { listener.SearchStarted(); });
}

void EventFan::PortOpened() {
  Tell([&](RunEvents& listener) { listener.PortOpened(); });
}

void EventFan::SearchTry(int attempt, int tries) {
  Tell([&](RunEvents& listener) { listener.SearchTry(attempt, tries); });
}

void EventFan::BarPosition(int position) {
  Tell([&](RunEvents& listener) { listener.BarPosition(position); });
}

void EventFan::BarMax(int max) {
  Tell([&](RunEvents& listener) { listener.BarMax(max); });
}

void EventFan::BarSmooth(bool smooth) {
  Tell([&](RunEvents& listener) { listener.BarSmooth(smooth); });
}

void EventFan::BarState(ProgressState state) {
  Tell([&](RunEvents& listener) { listener.BarState(state); });
}

void EventFan::PanelText(StatusPanel panel, const std::string& text) {
  Tell([&](RunEvents& listener) { listener.PanelText(panel, text); });
}

void EventFan::Resend(int attempt) {
  Tell([&](RunEvents& listener) { listener.Resend(attempt); });
}

void EventFan::Identified(const Identification& device) {
  Tell([&](RunEvents& listener) { listener.Identified(device); });
}

void EventFan::ImageMark(bool plain) {
  Tell([&](RunEvents& listener) { listener.ImageMark(plain); });
}

void EventFan::ImageLoaded(int32_t words, int32_t end) {
  Tell([&](RunEvents& listener) { listener.ImageLoaded(words, end); });
}

void EventFan::Planned(const std::vector<ProgramBlock>& blocks, int32_t eepromBytes) {
  Tell([&](RunEvents& listener) { listener.Planned(blocks, eepromBytes); });
}

void EventFan::Programming() {
  Tell([&](RunEvents& listener) { listener.Programming(); });
}

void EventFan::ProgramFrame(int32_t address) {
  Tell([&](RunEvents& listener) { listener.ProgramFrame(address); });
}

void EventFan::FrameTaken(int32_t address, int32_t imageBytes) {
  Tell([&](RunEvents& listener) { listener.FrameTaken(address, imageBytes); });
}

void EventFan::FixBlock() {
  Tell([&](RunEvents& listener) { listener.FixBlock(); });
}

void EventFan::EepromByte(int32_t index) {
  Tell([&](RunEvents& listener) { listener.EepromByte(index); });
}

void EventFan::EepromWritten(int32_t index) {
  Tell([&](RunEvents& listener) { listener.EepromWritten(index); });
}

void EventFan::ImagesLeft(int remaining) {
  Tell([&](RunEvents& listener) { listener.ImagesLeft(remaining); });
}

void EventFan::Finished(const RunResult& result) {
  Tell([&](RunEvents& listener) { listener.Finished(result); });
}
