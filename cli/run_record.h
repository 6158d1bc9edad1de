// The record of one device's run as one JSON line: when and where it ran, the build, what the
// device said about itself, the image it got, what went over the line and how it ended, the
// port's adapter and how fast the line carried the write. Other programs read the lines: fields
// are only ever added, at the end.
#pragma once

#include <cstdint>
#include <string>

struct DeviceRecord {
  std::string time;  // UTC, "2026-03-01T08:15:02Z"
  std::string host;
  std::string port;    // "COM3"
  std::string device;  // the device path opened for the port; empty when the system names it
  std::string build;   // the build's identity
  std::string buildDate;
  int chipCode = 0;
  std::string chip;  // "18F26k80"; empty for a chip the build does not know
  int printIndex = 0;
  std::string board;  // the name of printIndex
  int preparationCode = 0;
  int bootloaderVersion = 0;
  bool versionSeen = false;
  std::string release;  // the device's release text, as it sent it
  int imageColumn = 0;
  int32_t programBytes = 0;  // image bytes of the program frames the device took
  int32_t eepromBytes = 0;
  int resends = 0;
  double seconds = 0;
  int outcome = 0;  // the run's outcome code: 0 written, negative a failure
  std::string outcomeText;
  // The port's USB adapter, where the system knows it: ids as four hex digits, "0403".
  std::string adapterVendorId;
  std::string adapterProductId;
  std::string adapterSerial;
  // The line: its baud rate, the rates of the program and EEPROM writes, the share of the 8N2
  // wire time in the time the writes took (1 is the line's limit), and the median time from a
  // frame's last byte on the wire to the device's answer over so many answers.
  uint32_t baud = 0;
  double programBytesPerSecond = 0;
  double eepromBytesPerSecond = 0;
  double wireShare = 0;
  double medianAnswerMs = 0;
  int answers = 0;
};

// The record as one line of JSON, with its newline.
std::string RecordLine(const DeviceRecord& record);

// The current time as the record writes it.
std::string UtcTimeText();
