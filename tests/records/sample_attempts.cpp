// The sample attempts of the records tests.
#include "sample_attempts.h"

namespace records {

Attempt FullAttempt() {
  Attempt a;
  a.id = NewAttemptId();
  ParseUtc("2026-03-01T08:15:02.123Z", a.start);
  ParseUtc("2026-03-01T08:15:09.987Z", a.end);
  a.station = "line-2";
  a.host = "bench-pc";
  a.operatorName = "anna";
  a.program = "kestrel-updater-cli";
  a.build = "KST CB 02.07.01.05";
  a.version = "2.7.1.5";
  a.buildDate = "Mar  1 2026";
  a.port = "COM3";
  a.device = "/dev/ttyUSB0";
  a.adapterVendorId = "0403";
  a.adapterProductId = "6001";
  a.adapterSerial = "A10K3X";
  a.chipCode = 254;
  a.chip = "24FJ256GB106";
  a.printIndex = 16;
  a.board = "Board 16";
  a.preparationCode = 0x11;
  a.bootloaderVersion = 9;
  a.versionSeen = true;
  a.release = "REL \"9\", 'x'\\";
  a.imageColumn = 3;
  a.imageSha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  a.programBytes = 171264;
  a.eepromBytes = 1024;
  a.outcome = -7;
  a.outcomeText = " Program Error !! ";
  a.resends = 4;
  a.seconds = 7.864;
  a.baud = 115200;
  a.programBytesPerSecond = 10234.5;
  a.eepromBytesPerSecond = 0.1;
  a.wireShare = 0.937;
  a.medianAnswerMs = 1.25;
  a.answers = 669;
  return a;
}

Attempt StationAttempt(const std::string& station, const std::string& port, bool written) {
  Attempt a;
  a.id = NewAttemptId();
  a.start = Now();
  a.end = a.start + std::chrono::seconds(7);
  a.station = station;
  a.port = port;
  a.program = "kestrel-updater-cli";
  a.build = "KST CB 02.07.01.05";
  a.imageSha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  a.outcome = written ? 0 : -3;
  a.outcomeText = written ? " Program Ok " : " No Answer !! ";
  a.seconds = 7;
  return a;
}

}  // namespace records
