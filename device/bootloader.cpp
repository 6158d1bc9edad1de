// The protocol state of the simulated bootloader and of the line of devices it stands for.
#include "device/bootloader.h"

#include <algorithm>
#include <array>
#include <map>

#include "device/flash_memory.h"
#include "device/line_faults.h"
#include "device/simulated_chips.h"
#include "device/wake_bytes.h"

namespace {

constexpr uint8_t Ack = 'K';
constexpr uint8_t Refusal = 'N';
constexpr uint8_t VersionMark = 'V';
constexpr uint8_t RecordMark = 'R';
constexpr uint8_t EnterProgramByte = 0xCC;
constexpr uint8_t EepromCommand = 0x40;
constexpr size_t EepromFrameLength = 6;
// An EEPROM frame carries 0x01 0x00 after its data byte.
constexpr uint8_t EepromMarks[2] = {0x01, 0x00};
constexpr uint8_t AccessCommand = 0x00;
constexpr size_t ReleaseTextLength = 24;
constexpr uint8_t ReleaseDataLength = 28;
// A block above 255 bytes needs a two-byte length field (the 16-bit family).
constexpr int32_t LargestShortBlock = 255;
constexpr int EepromPageSize = 256;
// The follow-up frame 04 00 00 04; the access frame is longer, but only its first byte shows.
constexpr size_t FollowUpFrameLength = 4;

// Listening: takes checked frames; FollowUp: a written device that answered once more takes the
// updater's sum frames.
enum class Phase { Asleep, Listening, FollowUp };

using std::chrono::microseconds;

// What one frame of the run has still to suffer, and what became of it.
struct FrameFate {
  int refusalsLeft = 0;
  bool refusalThenAckLeft = false;
  std::optional<microseconds> lateRefusal;
  bool storeTried = false;  // stored, or refused as a violation
  bool acked = false;
};

// An answer to one byte: `bytes` once the bootloader's work of `busy` is done, then any answers
// that a fault makes late.
struct Reply {
  std::vector<uint8_t> bytes;
  microseconds busy{0};
  std::vector<TimedAnswer> later;
};

Reply Answer(std::vector<uint8_t> bytes, microseconds busy = microseconds(0)) {
  return {std::move(bytes), busy, {}};
}

struct BootloaderState {
  DeviceOptions options;
  std::vector<DeviceRecord> devices;
  size_t current = 0;
  Phase phase = Phase::Asleep;
  std::vector<uint8_t> frame;
  std::vector<uint8_t> lastFrame;
  int frameNumber = 0;     // of the frame being judged
  int framesNumbered = 0;  // the run's frames so far
  // Since the last identification: the number of the program frame at each address, so that a
  // frame sent again after later ones is known as the same frame.
  std::map<uint32_t, int> programFrameNumbers;
  std::map<int, FrameFate> fates;
  bool staleAckSent = false;
  bool echoed = false;
  // The frame the updater is sending as the line sees it: how many it has begun (resends
  // counted) and how many bytes of this one have come, dropped ones included.
  bool sendingOpen = false;
  int sendings = 0;
  size_t sendingIndex = 0;
  size_t sendingLength = 0;
  int answerFrame = -1;  // the frame the current answer first answers, 0: the first identification
  bool frameEndedInBurst = false;
  bool vanishDue = false;
  uint32_t noiseState = 1;
  RunCounts totals;
};

BootloaderState State;

DeviceRecord& Current() {
  return State.devices[State.current];
}

bool IsControlByte(uint8_t byte) {
  return byte == Ack || byte == Refusal || byte == VersionMark || byte == RecordMark;
}

// Line noise that never looks like an answer, so that a test with noise stays repeatable.
void AppendNoise(std::vector<uint8_t>& answer) {
  for (int i = 0; i < State.options.faults.noiseBytes; ++i) {
    uint8_t byte;
    do {
      State.noiseState = State.noiseState * 1103515245u + 12345u;
      byte = static_cast<uint8_t>(State.noiseState >> 16);
    } while (IsControlByte(byte));
    answer.push_back(byte);
  }
  if (State.options.faults.noiseBytes > 0) ++State.totals.faults;
}

void AppendLittleEndian(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendReleaseRecord(std::vector<uint8_t>& answer, const ReleaseRecord& release) {
  answer.insert(answer.end(), {RecordMark, ReleaseDataLength, 0x00});
  std::string text = release.text;
  text.resize(ReleaseTextLength, '\0');
  answer.insert(answer.end(), text.begin(), text.end());
  AppendLittleEndian(answer, release.skipStart);
  AppendLittleEndian(answer, release.skipLength);
  if (!release.endless) answer.push_back(Ack);
}

std::vector<uint8_t> Identification(DeviceRecord& device) {
  const DeviceProfile& profile = device.profile;
  uint8_t chip = static_cast<uint8_t>(profile.chipCode);
  std::vector<uint8_t> answer;
  AppendNoise(answer);
  if (profile.oldBootloader) {
    answer.insert(answer.end(), {chip, Ack});
  } else {
    answer.insert(answer.end(), {VersionMark, profile.version, chip, profile.printIndex,
                                 profile.preparationCode, Ack});
  }
  if (profile.release.present) AppendReleaseRecord(answer, profile.release);
  if (State.totals.identifications == 0) State.answerFrame = 0;
  ++State.totals.identifications;
  ++device.counts.identifications;
  device.programMode = false;
  device.eepromPage = 0;
  device.lastEepromAddress = -1;
  State.programFrameNumbers.clear();
  if (device.chip) StartFlashSession(device);
  return answer;
}

// Which device answers a wake-up: the current one until it is written (and has answered once
// more when asked to), then the next; with --stay the last one starts afresh.
DeviceRecord* AnsweringDevice() {
  while (State.current < State.devices.size()) {
    DeviceRecord& device = Current();
    if (!device.written) {
      State.phase = Phase::Listening;
      return &device;
    }
    if (device.profile.answerAgain && !device.answeredAgain) {
      device.answeredAgain = true;
      State.phase = Phase::FollowUp;
      return &device;
    }
    if (State.current + 1 < State.devices.size()) {
      ++State.current;
    } else if (State.options.stay) {
      device.written = false;
      device.answeredAgain = false;
    } else {
      break;
    }
  }
  State.phase = Phase::Asleep;
  return nullptr;
}

std::vector<uint8_t> Wake(uint8_t byte) {
  if (!HearWakeByte(State.totals.wakes, byte, State.options.answeredWakeByte)) return {};
  if (State.options.faults.onlyRefuse) {
    ++State.totals.faults;
    return {Refusal};
  }
  DeviceRecord* device = AnsweringDevice();
  return device ? Identification(*device) : std::vector<uint8_t>{};
}

bool TwoByteLength(const DeviceRecord& device) {
  return device.layout.blockSize > LargestShortBlock;
}

size_t ProgramHeaderLength(const DeviceRecord& device) {
  return TwoByteLength(device) ? 5 : 4;
}

uint32_t ProgramDataLength(const DeviceRecord& device, const std::vector<uint8_t>& frame) {
  return TwoByteLength(device) ? (frame[3] << 8) | frame[4] : frame[3];
}

// The whole length of the frame being received, 0 while its header is incomplete.
size_t ExpectedLength() {
  const std::vector<uint8_t>& frame = State.frame;
  if (State.phase == Phase::FollowUp) return frame.size() >= 2 ? 2u + frame[1] + 2u : 0;
  if (frame[0] == EepromCommand) return EepromFrameLength;
  size_t header = ProgramHeaderLength(Current());
  return frame.size() >= header ? header + ProgramDataLength(Current(), frame) + 1 : 0;
}

bool ChecksumGood(const std::vector<uint8_t>& frame) {
  uint8_t sum = 0;
  for (uint8_t byte : frame) sum = static_cast<uint8_t>(sum + byte);
  return sum == 0;
}

bool RefusedThenAcked(int frameNumber) {
  const std::vector<int>& frames = State.options.faults.refuseThenAck;
  return std::find(frames.begin(), frames.end(), frameNumber) != frames.end();
}

int RefusalsOf(int frameNumber) {
  int times = 0;
  for (const FrameRefusal& refusal : State.options.faults.refusals) {
    if (refusal.frame == frameNumber) times += refusal.times;
  }
  return times;
}

bool IsSilent(int frameNumber) {
  const std::vector<int>& silent = State.options.faults.silentFrames;
  return std::find(silent.begin(), silent.end(), frameNumber) != silent.end();
}

// How long the frame kept the bootloader busy; none when it was refused.
using Stored = std::optional<microseconds>;

// The bootloader keeps the high address bits of the EEPROM itself: a frame whose one-byte address
// lies below the previous one's starts the next 256 bytes.
Stored StoreEeprom(DeviceRecord& device, bool firstStore) {
  const std::vector<uint8_t>& frame = State.frame;
  if (frame[3] != EepromMarks[0] || frame[4] != EepromMarks[1]) {
    ++device.counts.malformed;
    return std::nullopt;
  }
  int address = frame[1];
  if (firstStore) {
    if (address < device.lastEepromAddress) ++device.eepromPage;
    device.lastEepromAddress = address;
    ++device.counts.eepromFrames;
  }
  size_t index = static_cast<size_t>(device.eepromPage * EepromPageSize + address);
  if (index >= device.eeprom.size()) {
    ++device.counts.eepromRefused;
    return std::nullopt;
  }
  device.eeprom[index] = frame[2];
  return device.flashTimes.eepromByte;
}

uint32_t ProgramAddress(const std::vector<uint8_t>& frame) {
  return (frame[0] << 16) | (frame[1] << 8) | frame[2];
}

Stored StoreProgram(DeviceRecord& device, bool firstStore) {
  const std::vector<uint8_t>& frame = State.frame;
  const uint32_t address = ProgramAddress(frame);
  uint32_t length = ProgramDataLength(device, frame);
  if (length > static_cast<uint32_t>(device.layout.blockSize)) {
    ++device.counts.malformed;
    return std::nullopt;
  }
  const uint8_t* data = frame.data() + ProgramHeaderLength(device);
  const Stored busy = ProgramFlash(device, State.options.eraseRule, address, data,
                                   static_cast<int32_t>(length), FlashScrambleConstant(device));
  if (!busy) {
    if (firstStore) {
      ++device.counts.violations;
      ++State.totals.violations;
      device.violationAddresses.push_back(address);
    }
    return std::nullopt;
  }
  bool fixBlock = address == static_cast<uint32_t>(device.layout.programEnd);
  if (firstStore) ++(fixBlock ? device.counts.fixFrames : device.counts.programFrames);
  if (fixBlock) device.written = true;
  return busy;
}

void CountInjectedRefusal(DeviceRecord& device) {
  ++device.counts.injectedRefusals;
  ++State.totals.faults;
}

Reply JudgeCheckedFrame(DeviceRecord& device, FrameFate& fate) {
  if (!ChecksumGood(State.frame)) {
    ++device.counts.badChecksums;
    return Answer({Refusal});
  }
  if (IsSilent(State.frameNumber)) {
    ++device.counts.silenced;
    ++State.totals.faults;
    return {};
  }
  if (fate.refusalsLeft > 0) {
    --fate.refusalsLeft;
    CountInjectedRefusal(device);
    return Answer({Refusal});
  }
  // The frame is refused, and a K that answers nothing follows in the same answer.
  if (fate.refusalThenAckLeft) {
    fate.refusalThenAckLeft = false;
    CountInjectedRefusal(device);
    return Answer({Refusal, Ack});
  }
  // A stray K at once, the frame's real refusal late.
  if (fate.lateRefusal) {
    const microseconds delay = *fate.lateRefusal;
    fate.lateRefusal.reset();
    ++device.counts.injectedRefusals;
    LateRefusalSent();
    return {{Ack}, microseconds(0), {{delay, {Refusal}}}};
  }
  // A frame is counted when it is first stored, which may be at a resend after a refusal.
  const bool firstStore = !fate.storeTried;
  fate.storeTried = true;
  const Stored busy = State.frame[0] == EepromCommand ? StoreEeprom(device, firstStore)
                                                      : StoreProgram(device, firstStore);
  if (!busy) return Answer({Refusal});
  return Answer({Ack}, *busy);
}

FrameFate FateOf(int frameNumber) {
  FrameFate fate;
  fate.refusalsLeft = RefusalsOf(frameNumber);
  fate.refusalThenAckLeft = RefusedThenAcked(frameNumber);
  fate.lateRefusal = LateRefusalOf(frameNumber);
  return fate;
}

// The updater resends a refused frame byte for byte, right away or, a program frame, after later
// ones; anything else is the next frame.
bool NumberFrame() {
  if (State.frame == State.lastFrame) return true;
  State.lastFrame = State.frame;
  if (State.frame[0] != EepromCommand) {
    const uint32_t address = ProgramAddress(State.frame);
    const auto known = State.programFrameNumbers.find(address);
    if (known != State.programFrameNumbers.end()) {
      State.frameNumber = known->second;
      return true;
    }
    // A frame damaged on the line may show another address: only a whole one is known again.
    if (ChecksumGood(State.frame)) State.programFrameNumbers[address] = State.framesNumbered + 1;
  }
  State.frameNumber = ++State.framesNumbered;
  State.fates[State.frameNumber] = FateOf(State.frameNumber);
  return false;
}

// A new bootloader that was not asked into programming mode neither writes nor answers.
Reply TakeCheckedFrame() {
  DeviceRecord& device = Current();
  if (IsNewBootloader(device.profile) && !device.programMode) {
    ++device.counts.framesBeforeProgramMode;
    ++State.totals.framesBeforeProgramMode;
    return {};
  }
  const bool resend = NumberFrame();
  if (resend) {
    ++device.counts.resends;
    ++State.totals.resends;
  } else {
    ++device.counts.frames;
    ++State.totals.frames;
  }
  FrameFate& fate = State.fates[State.frameNumber];
  Reply reply = JudgeCheckedFrame(device, fate);
  if (!resend) State.answerFrame = State.frameNumber;
  if (reply.bytes == std::vector<uint8_t>{Ack} && reply.later.empty() && !fate.acked) {
    fate.acked = true;
    for (microseconds late : AckSent(State.frameNumber)) {
      reply.later.push_back({reply.busy + late, {Ack}});
    }
  }
  if (State.frameNumber == State.options.faults.vanishAfter && !State.vanishDue) {
    State.vanishDue = true;
    ++State.totals.faults;
  }
  return reply;
}

// The access and follow-up frames carry a 16-bit sum, high byte first; the updater waits for
// nothing after them, so they stay unanswered.
Reply TakeSumFrame() {
  const std::vector<uint8_t>& frame = State.frame;
  size_t payloadLength = frame[1];
  uint16_t sum = 0;
  for (size_t i = 0; i < payloadLength + 2; ++i) sum = static_cast<uint16_t>(sum + frame[i]);
  uint16_t sent = static_cast<uint16_t>((frame[payloadLength + 2] << 8) | frame[payloadLength + 3]);
  Current().sumFrames.push_back(
      {frame[0], std::string(frame.begin() + 2, frame.begin() + 2 + payloadLength), sum == sent});
  return {};
}

bool Listening() {
  return State.phase != Phase::Asleep;
}

// Whether the byte is part of a frame rather than a wake-up, the programming-mode byte or a byte
// that nobody listens to.
bool JoinsFrame(uint8_t byte) {
  if (!State.frame.empty()) return true;
  return !IsWakeByte(byte) && Listening() && byte != EnterProgramByte && Current().chip;
}

// The frame's whole length as its first byte shows it: an EEPROM frame, or a full program block.
size_t NominalFrameLength(uint8_t firstByte) {
  if (State.phase == Phase::FollowUp) return FollowUpFrameLength;
  if (firstByte == EepromCommand) return EepromFrameLength;
  const DeviceRecord& device = Current();
  return ProgramHeaderLength(device) + static_cast<size_t>(device.layout.blockSize) + 1;
}

// The bootloader's handling of one byte as the line delivered it.
Reply TakeByte(uint8_t byte) {
  if (State.frame.empty()) {
    if (IsWakeByte(byte)) return Answer(Wake(byte));
    if (Listening() && byte == EnterProgramByte) {
      // A device that answered once more may be programmed again instead.
      State.phase = Phase::Listening;
      Current().programMode = true;
      ++Current().counts.programModeRequests;
      if (Current().chip) StartFlashSession(Current());
      return Answer({Ack});
    }
    if (!Listening() || !Current().chip) {
      ++State.totals.ignoredBytes;
      return {};
    }
  }
  State.frame.push_back(byte);
  size_t expected = ExpectedLength();
  if (expected == 0 || State.frame.size() < expected) return {};
  Reply reply = State.phase == Phase::FollowUp ? TakeSumFrame() : TakeCheckedFrame();
  State.frame.clear();
  State.sendingOpen = false;
  State.frameEndedInBurst = State.phase != Phase::FollowUp;
  return reply;
}

void Join(Reply& reply, Reply part) {
  reply.bytes.insert(reply.bytes.end(), part.bytes.begin(), part.bytes.end());
  reply.busy = std::max(reply.busy, part.busy);
  reply.later.insert(reply.later.end(), part.later.begin(), part.later.end());
}

// The bytes the line delivered for one byte the updater sent: usually that byte, perhaps none or
// two when the line damaged it.
Reply TakeSentByte(uint8_t byte) {
  std::vector<uint8_t> arrived{byte};
  if (JoinsFrame(byte)) {
    if (!State.sendingOpen) {
      State.sendingOpen = true;
      ++State.sendings;
      State.sendingIndex = 0;
      State.sendingLength = NominalFrameLength(byte);
    }
    arrived = LineIn(byte, State.sendings, State.sendingIndex++, State.sendingLength);
  }
  Reply reply;
  for (uint8_t delivered : arrived) Join(reply, TakeByte(delivered));
  return reply;
}

}  // namespace

void StartBootloader(const DeviceOptions& options) {
  ResetBootloader();
  State.options = options;
  StartLineFaults(options.faults);
  for (const DeviceProfile& profile : options.devices)
    State.devices.push_back(MakeDeviceRecord(profile, options.flashTimes));
}

std::vector<TimedAnswer> ReceiveByte(uint8_t byte) {
  std::vector<uint8_t> atOnce;
  if (State.options.faults.echo) {
    atOnce.push_back(byte);
    if (!State.echoed) ++State.totals.faults;
    State.echoed = true;
  }
  std::vector<TimedAnswer> answers;
  if (State.frameEndedInBurst) {
    ++State.totals.discardedBytes;
    if (!atOnce.empty()) answers.push_back({microseconds(0), atOnce});
    return answers;
  }
  State.answerFrame = -1;
  std::vector<uint8_t> lateAck;
  if (LateAckDue()) lateAck.push_back(Ack);
  LineOut(lateAck, -1);
  atOnce.insert(atOnce.end(), lateAck.begin(), lateAck.end());
  Reply reply = TakeSentByte(byte);
  LineOut(reply.bytes, State.answerFrame);
  if (reply.busy == microseconds(0)) {
    atOnce.insert(atOnce.end(), reply.bytes.begin(), reply.bytes.end());
    reply.bytes.clear();
  }
  if (!atOnce.empty()) answers.push_back({microseconds(0), atOnce});
  if (!reply.bytes.empty()) answers.push_back({reply.busy, reply.bytes});
  for (TimedAnswer& late : reply.later) {
    LineOut(late.bytes, -1);
    if (!late.bytes.empty()) answers.push_back(late);
  }
  return answers;
}

std::vector<uint8_t> StaleAnswer() {
  if (!State.options.faults.staleAck || State.staleAckSent) return {};
  State.staleAckSent = true;
  ++State.totals.faults;
  return {Ack};
}

void Reappear() {
  State.frame.clear();
  State.sendingOpen = false;
  State.frameEndedInBurst = false;
  State.vanishDue = false;
  State.options.faults.vanishAfter = 0;
}

void EndOfBurst() {
  State.frameEndedInBurst = false;
}

bool FramePending() {
  return !State.frame.empty();
}

void DropPartialFrame() {
  State.frame.clear();
  State.sendingOpen = false;
  ++State.totals.droppedFrames;
}

bool AllDevicesDone() {
  if (State.options.stay) return false;
  return std::all_of(State.devices.begin(), State.devices.end(), [](const DeviceRecord& device) {
    return device.written && (!device.profile.answerAgain || device.answeredAgain);
  });
}

bool VanishDue() {
  return State.vanishDue;
}

const std::vector<DeviceRecord>& SimulatedDevices() {
  return State.devices;
}

EraseRule ErasingRule() {
  return State.options.eraseRule;
}

const RunCounts& RunTotals() {
  return State.totals;
}

std::optional<uint8_t> FlashScrambleConstant(const DeviceRecord& device) {
  if (State.options.plainImage) return std::nullopt;
  if (State.options.scrambleConstant) return State.options.scrambleConstant;
  return WorkOutScrambleConstant(device);
}

ReceivedJump JumpReceived(const DeviceRecord& device) {
  return JumpOf(device, FlashScrambleConstant(device));
}

void ResetBootloader() {
  State = BootloaderState{};
  ResetLineFaults();
}
