// Writing a device's record as a JSON line.
#include "cli/run_record.h"

#include <cstdio>
#include <ctime>

#include "app/json_text.h"

namespace {

std::string Decimal(double value, int places) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  return text;
}

}  // namespace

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
             .String("adapterVendorId", r.adapterVendorId)
             .String("adapterProductId", r.adapterProductId)
             .String("adapterSerial", r.adapterSerial)
             .Field("baud", r.baud)
             .Field("programBytesPerSecond", Decimal(r.programBytesPerSecond, 0))
             .Field("eepromBytesPerSecond", Decimal(r.eepromBytesPerSecond, 0))
             .Field("wireShare", Decimal(r.wireShare, 3))
             .Field("medianAnswerMs", Decimal(r.medianAnswerMs, 2))
             .Field("answers", r.answers)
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
