// What kestrel-device is asked to simulate: the devices of a run with their identification and
// release record, the image's scrambling, the faults to inject, line pacing, the port link and
// where the results go. Parsed from the command line.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ReleaseRecord {
  bool present = false;
  std::string text;  // up to 24 bytes
  uint16_t skipStart = 0;
  uint16_t skipLength = 0;
  bool endless = false;  // the closing K never comes
};

struct DeviceProfile {
  int chipCode = -1;  // -1: not given
  uint8_t version = 5;
  uint8_t printIndex = 2;
  uint8_t preparationCode = 1;
  bool oldBootloader = false;  // identifies with its chip code and K, without V
  bool answerAgain = false;    // once written, answers one more wake-up
  ReleaseRecord release;
};

struct FrameRefusal {
  int frame;  // 1-based, resends not counted
  int times;
};

enum class LineFaultKind : uint8_t { Drop, Change, Double };

// One kind of damage to bytes on the line: at one frame, or to every byte with a probability.
struct LineFault {
  LineFaultKind kind = LineFaultKind::Change;
  int frame = -1;            // in: the frame's first sending (from 1); out: the first answer to
                             // it, 0 the first identification; -1: at random
  double probability = 0.0;  // at random: for each byte
  int byte = -1;             // which byte of the frame or answer (from 0); -1: chosen by the seed
  std::optional<uint8_t> value;  // what a changed byte becomes; none: chosen by the seed
};

// The K of a frame sent once more: when some bytes of what follows it have arrived, or some time
// after the K itself.
struct LateAck {
  int frame;
  int afterBytes = 0;  // sent when this many bytes (from 1) have arrived after it; 0: by time
  std::chrono::microseconds afterTime{0};
};

// A frame the bootloader refuses whose answer the line splits: a stray K goes out at once and the
// real N `delay` later, by when the next frame may be on the line. The frame is not written.
struct LateRefusal {
  int frame;
  std::chrono::microseconds delay{0};
};

struct FaultPlan {
  std::vector<FrameRefusal> refusals;
  std::vector<int> silentFrames;
  int noiseBytes = 0;     // before every identification
  int vanishAfter = 0;    // 0: never
  bool reappear = false;  // after vanishing, back on a new pseudo-terminal under the same link
  bool onlyRefuse = false;
  std::vector<int> refuseThenAck;  // frames whose first answer is N followed by K
  bool echo = false;               // the line gives every byte the updater sends back to it
  bool staleAck = false;           // a K left on the line comes before the first answer
  std::vector<LineFault> lineIn;   // updater to device, in the frames it sends
  std::vector<LineFault> lineOut;  // device to updater, in its answers
  std::vector<LateAck> lateAcks;
  std::vector<LateRefusal> lateRefusals;
  uint64_t seed = 1;  // of every random choice of the line faults
};

// When the bootloader erases an erase unit: when a program frame starts at the unit's first
// address, or when a frame first writes into a unit that it has not erased since it entered
// programming mode.
enum class EraseRule : uint8_t { AtUnitStart, OnFirstTouch };

// Erase, write and EEPROM times that replace the chip's typical ones.
struct FlashTimeChoice {
  std::optional<std::chrono::microseconds> erase;
  std::optional<std::chrono::microseconds> write;
  std::optional<std::chrono::microseconds> eepromByte;
};

struct DeviceOptions {
  std::vector<DeviceProfile> devices;
  EraseRule eraseRule = EraseRule::AtUnitStart;
  FlashTimeChoice flashTimes;
  std::optional<uint8_t> scrambleConstant;
  bool plainImage = false;
  FaultPlan faults;
  uint32_t paceBaud = 0;  // 0: no pacing
  // The latency timer of a USB-serial adapter that holds the device's answers; 0: no adapter.
  int adapterLatencyMs = 0;
  int linkIndex = -1;  // port index of the comN link; -1: none
  bool stay = false;
  std::optional<uint8_t> answeredWakeByte;  // none: every wake-up byte is answered
  int idleTimeoutSeconds = 0;               // 0: none
  std::string flashOut;
  std::string eepromOut;
  std::string summaryOut;  // empty: stdout
  bool help = false;
};

// False with a message for the user when the arguments make no sense.
bool ParseDeviceOptions(const std::vector<std::string>& args, DeviceOptions& options,
                        std::string& error);
const char* DeviceHelpText();
