// JSON for the lines that programs and tools write for other programs to read (device records,
// run summaries, soak results): quoted texts and objects built field by field.
#pragma once

#include <concepts>
#include <string>

// A text as a JSON string: quotes and backslashes escaped, every other byte outside printable
// ASCII as \u00XX (a device's text is no UTF-8, so a byte above 127 becomes U+0080 to U+00FF),
// so that any device or program text stays one valid line.
std::string JsonText(const std::string& text);

// One JSON object without blanks, its fields in the order they were added.
class JsonObject {
 public:
  JsonObject& Field(const char* name, const std::string& json);  // a value already in JSON
  // An integer as a number; a flag goes through Flag, as true or false.
  template <std::integral Number>
  JsonObject& Field(const char* name, Number value) requires(!std::same_as<Number, bool>) {
    return Field(name, std::to_string(value));
  }
  JsonObject& String(const char* name, const std::string& text);  // quoted by JsonText
  JsonObject& Flag(const char* name, bool value);
  JsonObject& Seconds(const char* name, double seconds);  // to the millisecond
  std::string Text() const { return text_ + "}"; }

 private:
  std::string text_ = "{";
};
