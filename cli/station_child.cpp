// The machine lines between a station and the run of one attempt.
#include "cli/station_child.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "cli/text_output.h"
#include "engine/update_session.h"
#include "images/names.h"

namespace {

constexpr const char* Tag = "kestrel-station";
constexpr char Separator = '\t';

struct KindName {
  StationLineKind kind;
  const char* name;
};
constexpr KindName KindNames[] = {{StationLineKind::Found, "found"},
                                  {StationLineKind::Progress, "progress"},
                                  {StationLineKind::Record, "record"},
                                  {StationLineKind::End, "end"}};

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, Separator);) fields.push_back(field);
  return fields;
}

bool Number(const std::string& text, long& value) {
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == 0;
}

}  // namespace

bool ReadStationLine(const std::string& line, StationLine& parsed) {
  const std::vector<std::string> f = Fields(line);
  if (f.size() < 3 || f[0] != Tag) return false;
  bool known = false;
  for (const KindName& k : KindNames) {
    if (f[1] == k.name) {
      parsed.kind = k.kind;
      known = true;
    }
  }
  if (!known) return false;
  long code = 0, succeeded = 0;
  switch (parsed.kind) {
    case StationLineKind::Found:
    case StationLineKind::Record:
      parsed.text = f[2];
      return true;
    case StationLineKind::Progress:
      if (f.size() != 5 || !Number(f[3], parsed.done) || !Number(f[4], parsed.total)) return false;
      {
        long percent = 0;
        if (!Number(f[2], percent)) return false;
        parsed.percent = static_cast<int>(percent);
      }
      return true;
    case StationLineKind::End:
      if (f.size() != 5 || !Number(f[2], code) || !Number(f[3], succeeded)) return false;
      parsed.code = static_cast<RunCode>(code);
      parsed.succeeded = succeeded != 0;
      parsed.text = f[4];
      return true;
  }
  return false;
}

void StationReporter::Send(const std::string& fields) {
  WriteWhole(out_, std::string(Tag) + Separator + fields + '\n');
}

DeviceEnded StationReporter::RecordSender() {
  return [this](const DeviceRecord& record) {
    std::string line = RecordLine(record);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    Send(std::string("record") + Separator + line);
  };
}

void StationReporter::Ended(bool succeeded, const std::string& words) {
  Send(std::string("end") + Separator +
       std::to_string(static_cast<int>(session_.LastResult().code)) + Separator +
       (succeeded ? "1" : "0") + Separator + ControlsReplaced(words, ' '));
}

void StationReporter::Identified(const Identification& device) {
  std::string chip = ChipNameOf(session_.Device().chipCode);
  if (chip.empty()) chip = "chip " + std::to_string(session_.Device().chipCode);
  const std::string text = chip + ", " + PrintName(device.printIndex);
  Send(std::string("found") + Separator + ControlsReplaced(text, ' '));
}

void StationReporter::Planned(const std::vector<ProgramBlock>& blocks, int32_t eepromBytes) {
  total_ = eepromBytes > 0 ? eepromBytes : 0;
  for (const ProgramBlock& block : blocks) {
    if (!block.skipped) total_ += block.count;
  }
  programDone_ = 0;
  eepromDone_ = 0;
  percentSent_ = -1;
  SendProgress();
}

void StationReporter::FrameTaken(int32_t, int32_t imageBytes) {
  programDone_ += imageBytes;
  SendProgress();
}

void StationReporter::EepromWritten(int32_t index) {
  eepromDone_ = index + 1;
  SendProgress();
}

// A line per percent at most: a run of hundreds of frames sends a hundred lines.
void StationReporter::SendProgress() {
  const long done = std::min(programDone_ + eepromDone_, total_);
  const int percent = total_ > 0 ? static_cast<int>(done * 100 / total_) : 0;
  if (percent == percentSent_) return;
  percentSent_ = percent;
  Send(std::string("progress") + Separator + std::to_string(percent) + Separator +
       std::to_string(done) + Separator + std::to_string(total_));
}
