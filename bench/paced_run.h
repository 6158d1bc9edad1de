// What the line benchmarks share: the example images as the paced simulated device runs them,
// the 8N2 wire time of a clean run's bytes, and one timed CLI run against the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr double BitsPerByte = 11;
constexpr double Baud = 115200;

struct BenchImage {
  const char* name;
  uint8_t chipCode;
  uint8_t version;
  std::vector<std::string> deviceArgs;
  bool releaseRecord;
};

// The updater build's two example images, with the device that takes each.
std::vector<BenchImage> ExampleImages();

// Both directions: one wake-up byte and its identification, the programming-mode byte and its K,
// then every checked frame with its checksum and its K.
long WireBytes(const BenchImage& image);
// The program and EEPROM bytes the image gives the device.
long ImageBytes(const BenchImage& image);

// A private folder with the environment that puts the device's link and the CLI's settings in it.
struct BenchFolder {
  std::string dir;
  std::vector<std::string> env;
};
BenchFolder MakeBenchFolder(const char* name);

// Seconds of one CLI run (cli ... --port COM1) against kestrel-device paced at 115200 baud with
// extra arguments, or a negative number (with what went wrong printed) when the run failed or
// was not clean.
double TimedRun(const BenchImage& image, const BenchFolder& folder,
                const std::vector<std::string>& deviceArgs, std::vector<std::string> cli);
