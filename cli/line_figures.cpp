// Working out a device's figures from the line's counts.
#include "cli/line_figures.h"

namespace {

double Seconds(LinkClock::duration time) {
  return std::chrono::duration<double>(time).count();
}

double Rate(int32_t bytes, const LineCounts& from, const LineCounts& to) {
  const double seconds = Seconds(to.at - from.at);
  return seconds > 0 ? bytes / seconds : 0;
}

void AddAnswerFigures(LineFigures& figures, const std::vector<LinkClock::duration>& answerTimes,
                      size_t first, size_t end) {
  if (first >= end || end > answerTimes.size()) return;
  const std::vector<LinkClock::duration> times(
      answerTimes.begin() + static_cast<std::ptrdiff_t>(first),
      answerTimes.begin() + static_cast<std::ptrdiff_t>(end));
  figures.medianAnswerMs = std::chrono::duration<double, std::milli>(MedianTime(times)).count();
  figures.answers = static_cast<int>(times.size());
}

}  // namespace

LineFigures FiguresOf(const DevicePhases& phases, int32_t programBytes, int32_t eepromBytes,
                      const std::vector<LinkClock::duration>& answerTimes, uint32_t baud) {
  LineFigures figures;
  const size_t end = phases.finished ? phases.finished->answers : answerTimes.size();
  AddAnswerFigures(figures, answerTimes, phases.firstAnswer, end);
  if (!phases.program || !phases.finished) return figures;
  const LineCounts& start = *phases.program;
  const LineCounts& finish = *phases.finished;
  figures.programBytesPerSecond = Rate(programBytes, start, phases.eeprom.value_or(finish));
  if (phases.eeprom) figures.eepromBytesPerSecond = Rate(eepromBytes, *phases.eeprom, finish);
  const double taken = Seconds(finish.at - start.at);
  const int64_t carried =
      finish.bytesWritten - start.bytesWritten + finish.bytesRead - start.bytesRead;
  if (taken > 0) figures.wireShare = Seconds(WireTime(carried, baud)) / taken;
  return figures;
}

void AddPortFigures(PortSummary& summary, const std::vector<DeviceRecord>& devices,
                    const std::vector<LinkClock::duration>& answerTimes) {
  double writing = 0, wire = 0, bytes = 0;
  for (const DeviceRecord& device : devices) {
    double seconds = 0;
    if (device.programBytesPerSecond > 0) {
      seconds += device.programBytes / device.programBytesPerSecond;
    }
    if (device.eepromBytesPerSecond > 0)
      seconds += device.eepromBytes / device.eepromBytesPerSecond;
    if (seconds <= 0) continue;
    writing += seconds;
    wire += device.wireShare * seconds;
    bytes += device.programBytes + device.eepromBytes;
  }
  if (writing > 0) {
    summary.bytesPerSecond = bytes / writing;
    summary.wireShare = wire / writing;
  }
  summary.medianAnswerMs =
      std::chrono::duration<double, std::milli>(MedianTime(answerTimes)).count();
}
