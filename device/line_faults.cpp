// The simulated line's damage, seeded so that a run can be repeated fault for fault.
#include "device/line_faults.h"

#include <algorithm>

namespace {

constexpr uint8_t Ack = 'K';
constexpr uint8_t Refusal = 'N';

// A fault aimed at one frame, once its byte has been chosen.
struct Aim {
  bool done = false;
  int position = -1;  // -1: not chosen yet
};

struct PendingLateAck {
  int afterBytes;
  int arrived = 0;
};

struct LineState {
  FaultPlan plan;
  std::vector<Aim> inAims;
  std::vector<Aim> outAims;
  std::vector<PendingLateAck> lateAcks;
  uint64_t random = 0;
  LineFaultCounts counts;
};

LineState Line;

// splitmix64: small, and the same numbers on every platform for the same seed.
uint64_t NextRandom() {
  uint64_t z = (Line.random += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

bool Chance(double probability) {
  return static_cast<double>(NextRandom() >> 11) * 0x1.0p-53 < probability;
}

uint8_t ChangedValue(const LineFault& fault, uint8_t byte) {
  if (fault.value) return *fault.value;
  return static_cast<uint8_t>(byte + 1 + NextRandom() % 255);
}

// Whether the aimed fault strikes byte `index` of a frame or answer of `length` bytes.
bool Strikes(const LineFault& fault, Aim& aim, size_t index, size_t length) {
  if (aim.done) return false;
  if (aim.position < 0) {
    aim.position = fault.byte >= 0 ? fault.byte : static_cast<int>(NextRandom() % length);
  }
  if (static_cast<size_t>(aim.position) != index) return false;
  aim.done = true;
  return true;
}

// The first of the faults that strike the byte, random ones drawn in order.
const LineFault* Striking(const std::vector<LineFault>& faults, std::vector<Aim>& aims, int number,
                          size_t index, size_t length) {
  for (size_t i = 0; i < faults.size(); ++i) {
    const LineFault& fault = faults[i];
    bool strikes = fault.frame < 0
                       ? Chance(fault.probability)
                       : fault.frame == number && Strikes(fault, aims[i], index, length);
    if (strikes) return &fault;
  }
  return nullptr;
}

void CountStrayAck() {
  ++Line.counts.lateAcks;
  ++Line.counts.strayAcks;
}

}  // namespace

int LineFaultCounts::Total() const {
  return inDropped + inChanged + inDoubled + outDropped + outChanged + outDoubled + lateAcks +
         lateRefusals;
}

void StartLineFaults(const FaultPlan& plan) {
  ResetLineFaults();
  Line.plan = plan;
  Line.inAims.resize(plan.lineIn.size());
  Line.outAims.resize(plan.lineOut.size());
  Line.random = plan.seed;
}

std::vector<uint8_t> LineIn(uint8_t byte, int sending, size_t index, size_t nominalLength) {
  const LineFault* fault =
      Striking(Line.plan.lineIn, Line.inAims, sending, index, std::max<size_t>(nominalLength, 1));
  if (!fault) return {byte};
  switch (fault->kind) {
    case LineFaultKind::Drop:
      ++Line.counts.inDropped;
      return {};
    case LineFaultKind::Change:
      ++Line.counts.inChanged;
      return {ChangedValue(*fault, byte)};
    case LineFaultKind::Double:
      ++Line.counts.inDoubled;
      return {byte, byte};
  }
  return {byte};
}

void LineOut(std::vector<uint8_t>& answer, int frame) {
  std::vector<uint8_t> sent;
  for (size_t i = 0; i < answer.size(); ++i) {
    const uint8_t byte = answer[i];
    const LineFault* fault = Striking(Line.plan.lineOut, Line.outAims, frame, i, answer.size());
    if (!fault) {
      sent.push_back(byte);
      continue;
    }
    switch (fault->kind) {
      case LineFaultKind::Drop:
        ++Line.counts.outDropped;
        break;
      case LineFaultKind::Change: {
        uint8_t changed = ChangedValue(*fault, byte);
        ++Line.counts.outChanged;
        if (byte == Refusal && changed == Ack) ++Line.counts.strayAcks;
        sent.push_back(changed);
        break;
      }
      case LineFaultKind::Double:
        ++Line.counts.outDoubled;
        if (byte == Ack) ++Line.counts.strayAcks;  // the second K answers no frame
        sent.insert(sent.end(), {byte, byte});
        break;
    }
  }
  answer = sent;
}

std::vector<std::chrono::microseconds> AckSent(int frame) {
  std::vector<std::chrono::microseconds> timed;
  for (const LateAck& late : Line.plan.lateAcks) {
    if (late.frame != frame) continue;
    if (late.afterBytes > 0) {
      Line.lateAcks.push_back({late.afterBytes});
    } else {
      timed.push_back(late.afterTime);
      CountStrayAck();
    }
  }
  return timed;
}

bool LateAckDue() {
  bool due = false;
  for (PendingLateAck& late : Line.lateAcks) due |= ++late.arrived == late.afterBytes;
  auto sent = [](const PendingLateAck& late) { return late.arrived >= late.afterBytes; };
  Line.lateAcks.erase(std::remove_if(Line.lateAcks.begin(), Line.lateAcks.end(), sent),
                      Line.lateAcks.end());
  if (due) CountStrayAck();
  return due;
}

std::optional<std::chrono::microseconds> LateRefusalOf(int frame) {
  for (const LateRefusal& late : Line.plan.lateRefusals) {
    if (late.frame == frame) return late.delay;
  }
  return std::nullopt;
}

void LateRefusalSent() {
  ++Line.counts.lateRefusals;
  ++Line.counts.strayAcks;
}

const LineFaultCounts& LineFaultTotals() {
  return Line.counts;
}

void ResetLineFaults() {
  Line = LineState{};
}
