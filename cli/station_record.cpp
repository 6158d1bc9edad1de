// Adding the station's fields to a device's record line.
#include "cli/station_record.h"

#include <cstdio>

#include "app/json_text.h"

namespace {

std::string Decimal(double value, int places) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  return text;
}

}  // namespace

std::string StationRecordLine(const std::string& record, const StationFields& f) {
  std::string line = record;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  const std::string added = JsonObject()
                                .String("station", f.station)
                                .String("stationPort", f.port)
                                .String("portIdentity", f.portIdentity)
                                .String("attempt", AttemptWord(f.end))
                                .Field("shiftPassed", f.shift.passed)
                                .Field("shiftFailed", f.shift.failed)
                                .Field("shiftYield", Decimal(f.shift.yield, 4))
                                .Field("unitsPerHour", Decimal(f.shift.unitsPerHour, 1))
                                .Text();
  // Fields are only ever added at the end of the object.
  if (line.size() < 2 || line.back() != '}') return added + "\n";
  line.pop_back();
  return line + (line.back() == '{' ? "" : ",") + added.substr(1) + "\n";
}
