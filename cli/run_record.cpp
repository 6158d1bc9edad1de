// Writing a device's record as a JSON line.
#include "cli/run_record.h"

#include <cstdio>
#include <ctime>

#include "app/json_text.h"

namespace {

std::string Field(const char* name, const std::string& json) {
  return std::string("\"") + name + "\":" + json;
}

std::string Number(long value) {
  return std::to_string(value);
}

}  // namespace

std::string RecordLine(const DeviceRecord& r) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
  const std::string fields[] = {
      Field("time", JsonText(r.time)),
      Field("host", JsonText(r.host)),
      Field("port", JsonText(r.port)),
      Field("device", JsonText(r.device)),
      Field("build", JsonText(r.build)),
      Field("buildDate", JsonText(r.buildDate)),
      Field("chipCode", Number(r.chipCode)),
      Field("chip", JsonText(r.chip)),
      Field("printIndex", Number(r.printIndex)),
      Field("board", JsonText(r.board)),
      Field("preparationCode", Number(r.preparationCode)),
      Field("bootloaderVersion", Number(r.bootloaderVersion)),
      Field("versionSeen", r.versionSeen ? "true" : "false"),
      Field("release", JsonText(r.release)),
      Field("imageColumn", Number(r.imageColumn)),
      Field("programBytes", Number(r.programBytes)),
      Field("eepromBytes", Number(r.eepromBytes)),
      Field("resends", Number(r.resends)),
      Field("seconds", seconds),
      Field("outcome", Number(r.outcome)),
      Field("outcomeText", JsonText(r.outcomeText)),
  };
  std::string line = "{";
  for (const std::string& field : fields) {
    if (line.size() > 1) line += ',';
    line += field;
  }
  return line + "}\n";
}

std::string UtcTimeText() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "";
  // One thread writes records: the shared buffer of gmtime is not raced.
  if (const std::tm* utc = std::gmtime(&now)) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  }
  return text;
}
