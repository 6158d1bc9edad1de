// Writing a device's record as a JSON line.
#include "cli/run_record.h"

#include <ctime>

#include "app/json_text.h"

std::string RecordLine(const DeviceRecord& r) {
  return JsonObject()
             .String("time", r.time)
             .String("host", r.host)
             .String("port", r.port)
             .String("device", r.device)
             .String("build", r.build)
             .String("buildDate", r.buildDate)
             .Field("chipCode", r.chipCode)
             .String("chip", r.chip)
             .Field("printIndex", r.printIndex)
             .String("board", r.board)
             .Field("preparationCode", r.preparationCode)
             .Field("bootloaderVersion", r.bootloaderVersion)
             .Flag("versionSeen", r.versionSeen)
             .String("release", r.release)
             .Field("imageColumn", r.imageColumn)
             .Field("programBytes", r.programBytes)
             .Field("eepromBytes", r.eepromBytes)
             .Field("resends", r.resends)
             .Seconds("seconds", r.seconds)
             .Field("outcome", r.outcome)
             .String("outcomeText", r.outcomeText)
             .Text() +
         "\n";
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
