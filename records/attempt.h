// One attempt to update a device as the records keep it: when, where and by whom, the program,
// the port and its adapter, what the device said about itself, the image and how it ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace records {

// Records keep times in UTC to the millisecond.
using Instant = std::chrono::sys_time<std::chrono::milliseconds>;

struct Attempt {
  std::string id;  // a random UUID, lower case: the row's key here and on the shared server
  Instant start{};
  Instant end{};
  std::string station;  // the station's name; empty for a program outside a station
  std::string host;
  std::string operatorName;
  // The program that made the attempt and its build: identity, version, build date.
  std::string program;  // "kestrel-updater-cli"
  std::string build;
  std::string version;
  std::string buildDate;
  std::string port;    // "COM3"
  std::string device;  // the device path opened for the port
  // The port's USB adapter, where the system knows it: ids as four hex digits, "0403".
  std::string adapterVendorId;
  std::string adapterProductId;
  std::string adapterSerial;
  // What the device said about itself.
  int64_t chipCode = 0;
  std::string chip;  // empty for a chip the build does not know
  int64_t printIndex = 0;
  std::string board;
  int64_t preparationCode = 0;
  int64_t bootloaderVersion = 0;
  bool versionSeen = false;
  std::string release;
  // The image: its column in the build's table, the SHA-256 of the bytes as written (64 hex
  // digits) and the bytes of the program and EEPROM frames the device took.
  int64_t imageColumn = 0;
  std::string imageSha256;
  int64_t programBytes = 0;
  int64_t eepromBytes = 0;
  // How it ended: the run's outcome code (0 written, negative a failure) and its text.
  int64_t outcome = 0;
  std::string outcomeText;
  int64_t resends = 0;
  double seconds = 0;
  // The line: baud rate, write rates, the share of the wire time in the time the writes took,
  // and the median answer time over so many answers.
  int64_t baud = 0;
  double programBytesPerSecond = 0;
  double eepromBytesPerSecond = 0;
  double wireShare = 0;
  double medianAnswerMs = 0;
  int64_t answers = 0;

  bool operator==(const Attempt&) const = default;
};

// A fresh random (version 4) UUID for a new attempt.
std::string NewAttemptId();
// The current time as the records keep it.
Instant Now();
// "2026-03-01T08:15:02.123Z", the one form times take in the records and their filters.
std::string UtcText(Instant when);
// Reads UtcText's form, or a date "2026-03-01" (its midnight), or "2026-03-01T08:15:02Z";
// false for anything else.
bool ParseUtc(const std::string& text, Instant& when);

}  // namespace records
