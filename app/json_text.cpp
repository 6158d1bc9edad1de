// JSON strings, escaped byte by byte, and objects built from them.
#include "app/json_text.h"

#include <cstdio>

std::string JsonText(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

JsonObject& JsonObject::Field(const char* name, const std::string& json) {
  if (text_.size() > 1) text_ += ',';
  text_ += JsonText(name);
  text_ += ':';
  text_ += json;
  return *this;
}

JsonObject& JsonObject::String(const char* name, const std::string& text) {
  return Field(name, JsonText(text));
}

JsonObject& JsonObject::Flag(const char* name, bool value) {
  return Field(name, value ? "true" : "false");
}

JsonObject& JsonObject::Seconds(const char* name, double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return Field(name, text);
}
