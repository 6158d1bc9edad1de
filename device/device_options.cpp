// Command line of kestrel-device. Device keys work both as options (--chip 254) and inside a
// --device profile (chip=254,...); the options give the defaults of every listed device.
#include "device/device_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "device/wake_bytes.h"
#include "serial/port_names.h"

namespace {

constexpr size_t ReleaseTextLength = 24;

// Decimal, or hexadecimal after 0x.
bool ParseNumber(const std::string& text, long min, long max, long& value) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  auto [rest, error] = std::from_chars(begin, end, value, hex ? 16 : 10);
  return !text.empty() && error == std::errc() && rest == end && value >= min && value <= max;
}

template <typename T>
bool SetNumber(T& field, const std::string& text, long min, long max, const char* what,
               std::string& error) {
  long value;
  if (!ParseNumber(text, min, max, value)) {
    error = std::string(what) + " must be a number from " + std::to_string(min) + " to " +
            std::to_string(max) + ", not \"" + text + "\"";
    return false;
  }
  field = static_cast<T>(value);
  return true;
}

bool SetFlag(bool& field, const std::string& text, const char* what, std::string& error) {
  if (text.empty() || text == "1") {
    field = true;
  } else if (text == "0") {
    field = false;
  } else {
    error = std::string(what) + " takes no value, 1 or 0, not \"" + text + "\"";
    return false;
  }
  return true;
}

using DeviceSetter = bool (*)(DeviceProfile&, const std::string&, std::string&);

struct DeviceKey {
  const char* name;
  bool flag;
  DeviceSetter apply;
};

// A record is sent as soon as any of its parts is asked for.
const std::array<DeviceKey, 10> DeviceKeys{{
    {"chip", false,
     [](DeviceProfile& d, const std::string& v, std::string& e) {
       return SetNumber(d.chipCode, v, 0, 255, "chip", e);
     }},
    {"version", false,
     [](DeviceProfile& d, const std::string& v, std::string& e) {
       return SetNumber(d.version, v, 0, 255, "version", e);
     }},
    {"print", false,
     [](DeviceProfile& d, const std::string& v, std::string& e) {
       return SetNumber(d.printIndex, v, 0, 255, "print", e);
     }},
    {"prep", false,
     [](DeviceProfile& d, const std::string& v, std::string& e) {
       return SetNumber(d.preparationCode, v, 0, 255, "prep", e);
     }},
    {"old", true,
     [](DeviceProfile& d, const std::string& v, std::string& e) {
       return SetFlag(d.oldBootloader, v, "old", e);
     }},
    {"answer-again", true,
     [](DeviceProfile& d, const std::string& v, std::string& e) {
       return SetFlag(d.answerAgain, v, "answer-again", e);
     }},
    {"release", false,
     [](DeviceProfile& d, const std::string& v, std::string& e) {
       if (v.size() > ReleaseTextLength) {
         e = "release text has more than 24 characters";
         return false;
       }
       d.release.text = v;
       return d.release.present = true;
     }},
    {"skip-start", false,
     [](DeviceProfile& d, const std::string& v, std::string& e) {
       d.release.present = true;
       return SetNumber(d.release.skipStart, v, 0, 0xFFFF, "skip-start", e);
     }},
    {"skip-length", false,
     [](DeviceProfile& d, const std::string& v, std::string& e) {
       d.release.present = true;
       return SetNumber(d.release.skipLength, v, 0, 0xFFFF, "skip-length", e);
     }},
    {"endless-record", true,
     [](DeviceProfile& d, const std::string& v, std::string& e) {
       d.release.present = true;
       return SetFlag(d.release.endless, v, "endless-record", e);
     }},
}};

const DeviceKey* FindDeviceKey(const std::string& name) {
  for (const DeviceKey& key : DeviceKeys) {
    if (name == key.name) return &key;
  }
  return nullptr;
}

bool ParseRefusal(const std::string& text, FrameRefusal& refusal, std::string& error) {
  size_t times = text.find('x');
  long frame, count = 1;
  if (!ParseNumber(text.substr(0, times), 1, 1000000, frame) ||
      (times != std::string::npos && !ParseNumber(text.substr(times + 1), 1, 1000000, count))) {
    error = "--refuse takes FRAME or FRAMExTIMES, not \"" + text + "\"";
    return false;
  }
  refusal = {static_cast<int>(frame), static_cast<int>(count)};
  return true;
}

struct NamedLineFault {
  const char* name;
  LineFaultKind kind;
};

constexpr std::array<NamedLineFault, 3> LineFaultKinds{{
    {"drop", LineFaultKind::Drop},
    {"change", LineFaultKind::Change},
    {"double", LineFaultKind::Double},
}};

bool ParseProbability(const std::string& text, double& probability) {
  char* end = nullptr;
  probability = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && probability > 0.0 &&
         probability <= 1.0;
}

// KIND@N or KIND%P, then ,byte=I and ,value=V in any order. An answer may be aimed at frame 0,
// the first identification; a frame of the updater may not.
bool ParseLineFault(const std::string& option, const std::string& text, long firstFrame,
                    LineFault& fault, std::string& error) {
  error = option + " takes drop, change or double, then @FRAME or %PROBABILITY, then ,byte=I " +
          "or ,value=V, not \"" + text + "\"";
  size_t end = text.find(',');
  std::string head = text.substr(0, end);
  size_t mark = head.find_first_of("@%");
  if (mark == std::string::npos) return false;
  const std::string kind = head.substr(0, mark);
  auto named = std::find_if(LineFaultKinds.begin(), LineFaultKinds.end(),
                            [&kind](const NamedLineFault& k) { return kind == k.name; });
  if (named == LineFaultKinds.end()) return false;
  fault.kind = named->kind;
  const std::string where = head.substr(mark + 1);
  long number;
  if (head[mark] == '@') {
    if (!ParseNumber(where, firstFrame, 1000000, number)) return false;
    fault.frame = static_cast<int>(number);
  } else if (!ParseProbability(where, fault.probability)) {
    return false;
  }
  while (end != std::string::npos) {
    size_t next = text.find(',', end + 1);
    const std::string item = text.substr(end + 1, next - end - 1);
    end = next;
    if (item.rfind("byte=", 0) == 0 && ParseNumber(item.substr(5), 0, 65535, number)) {
      fault.byte = static_cast<int>(number);
    } else if (item.rfind("value=", 0) == 0 && ParseNumber(item.substr(6), 0, 255, number)) {
      fault.value = static_cast<uint8_t>(number);
    } else {
      return false;
    }
  }
  error.clear();
  return true;
}

bool AddLineFault(std::vector<LineFault>& faults, const char* option, const std::string& text,
                  long firstFrame, std::string& error) {
  LineFault fault;
  if (!ParseLineFault(option, text, firstFrame, fault, error)) return false;
  faults.push_back(fault);
  return true;
}

// Milliseconds with decimals, from 0 to `most`, as whole microseconds.
bool ParseMilliseconds(const std::string& text, double most, std::chrono::microseconds& time) {
  char* end = nullptr;
  const double ms = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !(ms >= 0.0 && ms <= most)) return false;
  time = std::chrono::microseconds(std::llround(ms * 1000.0));
  return true;
}

constexpr double LongestLateMs = 10000.0;

// BYTES, or MSms for a time after the K.
bool ParseLateness(const std::string& when, LateAck& late) {
  const bool timed = when.size() > 2 && when.compare(when.size() - 2, 2, "ms") == 0;
  if (timed) {
    late.afterBytes = 0;
    return ParseMilliseconds(when.substr(0, when.size() - 2), LongestLateMs, late.afterTime) &&
           late.afterTime.count() > 0;
  }
  long bytes;
  if (!ParseNumber(when, 1, 1000000, bytes)) return false;
  late.afterBytes = static_cast<int>(bytes);
  return true;
}

// FRAME, FRAME:BYTES or FRAME:MSms.
bool ParseLateAck(const std::string& text, LateAck& late, std::string& error) {
  const size_t colon = text.find(':');
  long frame;
  late = {};
  late.afterBytes = 1;
  bool good = ParseNumber(text.substr(0, colon), 1, 1000000, frame);
  if (good && colon != std::string::npos) good = ParseLateness(text.substr(colon + 1), late);
  if (!good) {
    error = "--late-ack takes FRAME, FRAME:BYTES or FRAME:MSms, not \"" + text + "\"";
    return false;
  }
  late.frame = static_cast<int>(frame);
  return true;
}

// FRAME:MS, the N coming MS milliseconds after the stray K.
bool ParseLateRefusal(const std::string& text, LateRefusal& late, std::string& error) {
  const size_t colon = text.find(':');
  long frame;
  if (colon == std::string::npos || !ParseNumber(text.substr(0, colon), 1, 1000000, frame) ||
      !ParseMilliseconds(text.substr(colon + 1), LongestLateMs, late.delay)) {
    error = "--late-n takes FRAME:MS (milliseconds, e.g. 0.1 or 23.5), not \"" + text + "\"";
    return false;
  }
  late.frame = static_cast<int>(frame);
  return true;
}

bool SetEraseRule(DeviceOptions& options, const std::string& text, std::string& error) {
  if (text == "start") {
    options.eraseRule = EraseRule::AtUnitStart;
  } else if (text == "touch") {
    options.eraseRule = EraseRule::OnFirstTouch;
  } else {
    error = "--erase-on takes start or touch, not \"" + text + "\"";
    return false;
  }
  return true;
}

constexpr double LongestFlashMs = 1000.0;

bool SetFlashTime(std::optional<std::chrono::microseconds>& field, const std::string& text,
                  const char* what, std::string& error) {
  std::chrono::microseconds time;
  if (!ParseMilliseconds(text, LongestFlashMs, time)) {
    error = std::string(what) + " takes milliseconds from 0 to 1000, not \"" + text + "\"";
    return false;
  }
  field = time;
  return true;
}

bool SetLink(DeviceOptions& options, const std::string& name, std::string& error) {
  options.linkIndex = PortIndexFromName(name);
  if (options.linkIndex >= 0) return true;
  error = "the port link must be COM1 to COM257, not \"" + name + "\"";
  return false;
}

// A frame number (from 1) of an option that may be repeated.
bool AddFrame(std::vector<int>& frames, const std::string& text, const char* what,
              std::string& error) {
  int frame;
  if (!SetNumber(frame, text, 1, 1000000, what, error)) return false;
  frames.push_back(frame);
  return true;
}

using RunSetter = bool (*)(DeviceOptions&, const std::string&, std::string&);

struct RunOption {
  const char* name;
  bool takesValue;
  RunSetter apply;
};

const std::array<RunOption, 31> RunOptions{{
    {"--key", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       uint8_t key;
       if (!SetNumber(key, v, 0, 255, "--key", e)) return false;
       o.scrambleConstant = key;
       return true;
     }},
    {"--plain", false,
     [](DeviceOptions& o, const std::string&, std::string&) { return o.plainImage = true; }},
    {"--refuse", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       FrameRefusal refusal;
       if (!ParseRefusal(v, refusal, e)) return false;
       o.faults.refusals.push_back(refusal);
       return true;
     }},
    {"--silent", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return AddFrame(o.faults.silentFrames, v, "--silent", e);
     }},
    {"--noise", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return SetNumber(o.faults.noiseBytes, v, 0, 4096, "--noise", e);
     }},
    {"--vanish-after", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return SetNumber(o.faults.vanishAfter, v, 1, 1000000, "--vanish-after", e);
     }},
    {"--only-n", false,
     [](DeviceOptions& o, const std::string&, std::string&) { return o.faults.onlyRefuse = true; }},
    {"--reappear", false,
     [](DeviceOptions& o, const std::string&, std::string&) { return o.faults.reappear = true; }},
    {"--n-then-k", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return AddFrame(o.faults.refuseThenAck, v, "--n-then-k", e);
     }},
    {"--echo", false,
     [](DeviceOptions& o, const std::string&, std::string&) { return o.faults.echo = true; }},
    {"--stale-k", false,
     [](DeviceOptions& o, const std::string&, std::string&) { return o.faults.staleAck = true; }},
    {"--line-in", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return AddLineFault(o.faults.lineIn, "--line-in", v, 1, e);
     }},
    {"--line-out", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return AddLineFault(o.faults.lineOut, "--line-out", v, 0, e);
     }},
    {"--late-ack", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       LateAck late;
       if (!ParseLateAck(v, late, e)) return false;
       o.faults.lateAcks.push_back(late);
       return true;
     }},
    {"--late-n", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       LateRefusal late;
       if (!ParseLateRefusal(v, late, e)) return false;
       o.faults.lateRefusals.push_back(late);
       return true;
     }},
    {"--erase-on", true, SetEraseRule},
    {"--erase-time", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return SetFlashTime(o.flashTimes.erase, v, "--erase-time", e);
     }},
    {"--write-time", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return SetFlashTime(o.flashTimes.write, v, "--write-time", e);
     }},
    {"--eeprom-time", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return SetFlashTime(o.flashTimes.eepromByte, v, "--eeprom-time", e);
     }},
    {"--seed", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return SetNumber(o.faults.seed, v, 0, 0x7FFFFFFF, "--seed", e);
     }},
    {"--pace", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return SetNumber(o.paceBaud, v, 50, 4000000, "--pace", e);
     }},
    // An FTDI adapter's latency timer takes 1 to 255 ms.
    {"--adapter-latency", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return SetNumber(o.adapterLatencyMs, v, 1, 255, "--adapter-latency", e);
     }},
    {"--link", true, SetLink},
    {"--com", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return SetLink(o, "COM" + v, e);
     }},
    {"--stay", false,
     [](DeviceOptions& o, const std::string&, std::string&) { return o.stay = true; }},
    {"--wake-byte", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       uint8_t byte;
       if (!SetNumber(byte, v, 0, 255, "--wake-byte", e)) return false;
       if (!IsWakeByte(byte)) {
         e = "--wake-byte takes 0xC2, 0xC5 or 0xC6, not \"" + v + "\"";
         return false;
       }
       o.answeredWakeByte = byte;
       return true;
     }},
    {"--idle-timeout", true,
     [](DeviceOptions& o, const std::string& v, std::string& e) {
       return SetNumber(o.idleTimeoutSeconds, v, 1, 86400, "--idle-timeout", e);
     }},
    {"--flash-out", true,
     [](DeviceOptions& o, const std::string& v, std::string&) {
       return !(o.flashOut = v).empty();
     }},
    {"--eeprom-out", true,
     [](DeviceOptions& o, const std::string& v, std::string&) {
       return !(o.eepromOut = v).empty();
     }},
    {"--summary", true,
     [](DeviceOptions& o, const std::string& v, std::string&) {
       return !(o.summaryOut = v).empty();
     }},
    {"--help", false,
     [](DeviceOptions& o, const std::string&, std::string&) { return o.help = true; }},
}};

const RunOption* FindRunOption(const std::string& name) {
  for (const RunOption& option : RunOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// "chip=254,version=9,old": the listed device starts from the defaults of the options.
bool ParseDeviceProfile(const std::string& text, DeviceProfile& device, std::string& error) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    size_t equals = item.find('=');
    std::string name = item.substr(0, equals);
    std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
    const DeviceKey* key = FindDeviceKey(name);
    if (!key) {
      error = "--device: unknown key \"" + name + "\"";
      return false;
    }
    if (!key->flag && equals == std::string::npos) {
      error = "--device: " + name + " needs a value (" + name + "=...)";
      return false;
    }
    if (!key->apply(device, value, error)) return false;
    start = end + 1;
  }
  return true;
}

bool TakeValue(const std::vector<std::string>& args, size_t& i, std::string& value,
               std::string& error) {
  if (i + 1 >= args.size()) {
    error = args[i] + " needs a value";
    return false;
  }
  value = args[++i];
  return true;
}

}  // namespace

bool ParseDeviceOptions(const std::vector<std::string>& args, DeviceOptions& options,
                        std::string& error) {
  DeviceProfile defaults;
  std::vector<std::string> deviceProfiles;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string value;
    if (arg == "--device") {
      if (!TakeValue(args, i, value, error)) return false;
      deviceProfiles.push_back(value);
    } else if (const RunOption* option = FindRunOption(arg)) {
      if (option->takesValue && !TakeValue(args, i, value, error)) return false;
      if (!option->apply(options, value, error)) {
        if (error.empty()) error = arg + " needs a value";
        return false;
      }
    } else if (const DeviceKey* key =
                   arg.rfind("--", 0) == 0 ? FindDeviceKey(arg.substr(2)) : nullptr) {
      if (!key->flag && !TakeValue(args, i, value, error)) return false;
      if (!key->apply(defaults, value, error)) return false;
    } else {
      error = "unknown argument \"" + arg + "\" (see --help)";
      return false;
    }
  }
  if (options.help) return true;
  if (deviceProfiles.empty()) deviceProfiles.push_back("");
  for (const std::string& profile : deviceProfiles) {
    DeviceProfile device = defaults;
    if (!profile.empty() && !ParseDeviceProfile(profile, device, error)) return false;
    if (device.chipCode < 0) {
      error = "every device needs a chip code (--chip or chip= in --device)";
      return false;
    }
    options.devices.push_back(device);
  }
  return true;
}

const char* DeviceHelpText() {
  return R"(kestrel-device: a simulated bootloader of a Microchip PIC18/PIC24/dsPIC33 device on a
pseudo-terminal, for trying the updater without hardware.

Usage: kestrel-device --chip CODE [options]

The first line on stdout is the device path of the pseudo-terminal; open it as the serial port
(or use --link to give it a COM name). The device answers the wake-up bytes 0xC2, 0xC5 and 0xC6
with its identification: V, version, chip code, print, preparation, K (an old bootloader: chip
code, K), optionally followed by a release record. It answers the programming-mode byte 0xCC with
K and every program, fix and EEPROM frame with K, or with N when its checksum is wrong or it
would write into its bootloader; bytes that arrive after a frame's end together with it are line
damage and dropped, since the updater sends nothing before it has the answer. A bootloader of
version 5 or later that identified itself with V writes only in programming mode: until 0xCC has
come after its last identification it leaves frames unanswered and unwritten, and counts them. It
simulates the chip codes 66 to 72 and 199 (PIC18) and 252 to 254 (PIC24, dsPIC33), each with its
flash, its bootloader at the top (the block below takes the tail block) and the bootloader's
entry, where the jump the updater writes over the reset vector (a PIC18 or PIC24 GOTO) must lead;
the summary reports where it leads.

Device (alone, or the defaults of every --device):
  --chip CODE           chip code, e.g. 254 or 0xFE (required)
  --version N           bootloader version (default 5); from 5 on the bootloader is the larger
                        one and writes only in programming mode (after 0xCC)
  --print N             board (print) index (default 2)
  --prep N              preparation code (default 1)
  --old                 old bootloader: identifies with its chip code and K, without V; the
                        updater takes it for version 0, so it has the memory of version 0 and
                        needs no programming mode
  --release TEXT        send a release record after the identification: R, length 28, one
                        ignored byte, TEXT in 24 bytes, skip start and skip length (16-bit,
                        low byte first), K
  --skip-start A        skip start of the release record (default 0)
  --skip-length L       skip length of the release record (default 0)
  --endless-record      the release record never completes (its closing K is left out)
  --answer-again        once written, the device answers one more wake-up and records the
                        access frame (00 0F, 15 characters, 16-bit sum) and the follow-up frame
                        (04 00 00 04) that the updater sends then
  --device KEYS         one device of a production line; give it once per device, in order. KEYS
                        is a comma-separated list of the keys above without "--", e.g.
                        chip=254,version=9,print=16,prep=0x11 or chip=72,version=9,old,answer-again.
                        The next device answers once the one before has been written (its fix
                        block received) and, with answer-again, has answered once more.

Flash (as the chip has it: the device starts erased, an erased byte reads 0xFF, programming
only clears bits, and a frame is answered once its erase and writes are done):
  --erase-on RULE       when the bootloader erases an erase unit (PIC18: a row of 64 bytes, on
                        the 24J10 a block of 1024; PIC24/dsPIC33: a page of 512 instructions):
                        start (default) when a program frame starts at the unit's first address;
                        touch when a frame first writes into a unit not erased since programming
                        mode began (without programming mode: since the wake-up)
  --erase-time MS       time to erase one unit (typical: PIC18 2, PIC24/dsPIC33 22.9)
  --write-time MS       time of one self-timed write (typical: PIC18 2 for 8 bytes, 64 on the K80
                        and J parts; PIC24/dsPIC33 1.5 for a row of 64 instructions)
  --eeprom-time MS      time to write one data EEPROM byte (typical 4)
                        MS: milliseconds from 0 to 1000, decimals allowed

Image:
  --key K               the build's scrambling constant; without it the device works it out from
                        the jump bytes of the frame at address 0
  --plain               the image is sent unscrambled

Faults (frames are counted from 1 over the whole run; a resend is not a new frame):
  --refuse N[xK]        answer N to frame N, K times (default once); may be repeated
  --silent N            never answer frame N, nor store it; may be repeated
  --noise COUNT         send COUNT noise bytes before every identification
  --vanish-after N      once frame N has been answered and read, close the pseudo-terminal and exit
  --reappear            with --vanish-after: come back at once on a new pseudo-terminal under the
                        same link, as a device plugged in again, with the flash it has
  --only-n              answer N to everything, wake-up bytes included
  --n-then-k N          refuse frame N once with N followed at once by K, in one answer; may be
                        repeated
  --echo                the line echoes: every byte the updater sends comes back to it before
                        the device's answer (a half-duplex adapter, a loop-back)
  --stale-k             a K left on the line by an earlier run reaches the updater a few
                        milliseconds before the answer to its first wake-up byte

Line faults (bytes damaged between the updater and the bootloader; may be repeated):
  --line-in FAULT       damage a byte of a frame the updater sends, before the bootloader reads it
  --line-out FAULT      damage a byte of an answer of the bootloader, before the updater reads it
                        FAULT is KIND@N or KIND%P, optionally followed by ,byte=I and ,value=V:
                          KIND     drop (the byte is lost), change (it arrives as another value)
                                   or double (it arrives twice)
                          @N       in: the first sending of frame N; out: the first answer to
                                   frame N, or with N 0 the first identification
                          %P       at random: every byte of every frame (in) or answer (out)
                                   with the probability P, from 0 to 1
                          byte=I   the I-th byte (from 0) of the frame or answer; default: chosen
                                   at random
                          value=V  what a changed byte becomes (e.g. value=0x4B turns an N into
                                   a K); default: another value chosen at random
  --late-ack N[:B]      a late duplicate answer: the K of frame N is sent once more when B bytes
                        (default 1) of what the updater sends next have arrived, that is while the
                        next frame is on the line
  --late-ack N:MSms     the same, MS milliseconds (decimals allowed) after the K
  --late-n N:MS         a late refusal: frame N (its first sending) is refused, but a stray K goes
                        out at once and the N only MS milliseconds later (e.g. 0.1 or 23.5),
                        perhaps while the next frame is on the line; the frame is not written
  --seed S              seed of every random choice of the line faults (default 1): the same
                        seed and the same traffic give the same faults

Line and run:
  --pace BAUD           keep the wire timing of 8N2 at BAUD (11 bits a byte) in both directions
  --adapter-latency MS  answer through a USB-serial adapter whose latency timer is MS (1 to 255):
                        the device's bytes reach the updater MS after the last of them, or at
                        once when they fill the adapter's buffer of 62 bytes
  --link COMn           place the link comn in the port folder (KESTREL_PORTS, else
  --com n               $XDG_RUNTIME_DIR/kestrel/ports), removed on exit
  --stay                keep running after the last device was written; it then answers as a
                        fresh device again
  --wake-byte B         answer only the wake-up byte B (0xC2, 0xC5 or 0xC6); the others are
                        counted and left unanswered
  --idle-timeout S      exit when nothing has arrived for S seconds

The device exits on SIGINT, SIGTERM or SIGHUP, after --vanish-after, or 2.5 s after the last
device was written (unless --stay). On exit it writes:
  --flash-out F         the flash it holds, unscrambled, as Intel HEX at byte addresses (for
                        16-bit chips the byte address is 2 x the device address), without the
                        bytes that read erased; with several devices F gets -1, -2 ... before
                        its extension
  --eeprom-out F        the EEPROM it received, as Intel HEX from address 0
  --summary F           the one-line JSON summary (frames, resends, faults, the line faults by
                        kind and the stray K answers among them, protected-area violations,
                        frames before programming mode, wrong jumps, the erase rule, erased units,
                        rows programmed again without an erase and those of them whose data
                        differed, the wake-up bytes received by byte; per device also whether the
                        reset vector was written, the jump target and whether it is the entry,
                        and the addresses of the rows programmed again) into F instead of stdout
  --help                this text

Exit status: 0 after a normal end, 2 for bad arguments, 1 when the pseudo-terminal, the link or
an output file cannot be made.
)";
}
