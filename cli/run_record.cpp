// Writing a device's record as a JSON line.
#include "cli/run_record.h"

#include <cstdio>
#include <ctime>

namespace {

std::string Hex2(unsigned byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x", byte & 0xFFu);
  return text;
}

std::string Field(const char* name, const std::string& json) {
  return std::string("\"") + name + "\":" + json;
}

std::string Number(long value) {
  return std::to_string(value);
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      json += "\\u00" + Hex2(byte);
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string RecordLine(const DeviceRecord& r) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
  const std::string fields[] = {
      Field("time", JsonString(r.time)),
      Field("host", JsonString(r.host)),
      Field("port", JsonString(r.port)),
      Field("device", JsonString(r.device)),
      Field("build", JsonString(r.build)),
      Field("buildDate", JsonString(r.buildDate)),
      Field("chipCode", Number(r.chipCode)),
      Field("chip", JsonString(r.chip)),
      Field("printIndex", Number(r.printIndex)),
      Field("board", JsonString(r.board)),
      Field("preparationCode", Number(r.preparationCode)),
      Field("bootloaderVersion", Number(r.bootloaderVersion)),
      Field("versionSeen", r.versionSeen ? "true" : "false"),
      Field("release", JsonString(r.release)),
      Field("imageColumn", Number(r.imageColumn)),
      Field("programBytes", Number(r.programBytes)),
      Field("eepromBytes", Number(r.eepromBytes)),
      Field("resends", Number(r.resends)),
      Field("seconds", seconds),
      Field("outcome", Number(r.outcome)),
      Field("outcomeText", JsonString(r.outcomeText)),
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
