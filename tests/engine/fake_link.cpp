// The scripted device of the engine tests.
#include "fake_link.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr uint8_t Ack = 0x4B;
constexpr uint8_t Refusal = 0x4E;
constexpr uint8_t EnterProgramByte = 0xCC;
constexpr uint8_t WakeBytes[] = {0xC2, 0xC5, 0xC6};
// Bytes the parser takes for nothing: neither K, N, V nor R.
const Bytes Noise{0x13, 0xF7, 0x00, 0x2A};

bool Checked(const Bytes& frame) {
  return static_cast<uint8_t>(std::accumulate(frame.begin(), frame.end(), 0)) == 0;
}

}  // namespace

void FakeLink::Arrive(const Bytes& bytes, int afterMs) {
  Arrive(bytes, std::chrono::milliseconds(afterMs));
}

void FakeLink::Arrive(const Bytes& bytes, std::chrono::microseconds after) {
  const Arrival arrival{now + after, bytes};
  // Bytes leave the device in the order they were sent.
  auto at = std::upper_bound(arriving.begin(), arriving.end(), arrival.at,
                             [](LinkClock::time_point t, const Arrival& a) { return t < a.at; });
  arriving.insert(at, arrival);
}

std::chrono::milliseconds FakeLink::Elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
}

// A lost device is gone behind a port that still takes the bytes: they go out and vanish.
bool FakeLink::Write(const uint8_t* bytes, int32_t count) {
  if (!usable) return false;
  if (lost) return true;
  writes.emplace_back(bytes, bytes + count);
  if (echoes) Arrive(writes.back(), 0);
  Answer(writes.back());
  return true;
}

void FakeLink::Answer(const Bytes& frame) {
  if (frame.size() == 1 && std::ranges::count(WakeBytes, frame[0]) > 0) {
    ++wakes;
    if (!beforeFirstIdentification.empty()) {
      Arrive(beforeFirstIdentification, 0);
      beforeFirstIdentification.clear();
    }
    if (!identification.empty()) Arrive(identification);
  } else if (frame.size() == 1 && frame[0] == EnterProgramByte) {
    Arrive({Ack});
  } else {
    AnswerFrame(frame);
  }
}

// A frame that comes again unchanged is a resend of one received before, with its index.
void FakeLink::AnswerFrame(const Bytes& frame) {
  auto known = std::find(received.begin(), received.end(), frame);
  const int index = static_cast<int>(known - received.begin());
  if (known == received.end()) {
    received.push_back(frame);
    sendsOf.push_back(0);
    frames = static_cast<int>(received.size());
  }
  const int sends = ++sendsOf[index];
  if (!Checked(frame)) return Arrive({Refusal});
  for (const FrameFault& f : faults) {
    if (f.frame != index) continue;
    switch (f.fault) {
      case Fault::Refuse:
        if (sends <= f.times) return Arrive({Refusal});
        break;
      case Fault::Silent:
        return;
      case Fault::Noise:
        Arrive(Noise);
        break;
      case Fault::Lost:
        lost = true;
        return;
      case Fault::RefuseThenAck:
        if (sends <= f.times) return Arrive({Refusal, Ack});
        break;
      case Fault::StrayKThenRefuse:
        if (sends <= f.times) return StrayKThenRefusal(frame.size());
        break;
      case Fault::StrayKThenLateRefusal:
        if (sends <= f.times) return StrayKThenLateRefusal(frame.size(), f.delayUs);
        break;
      case Fault::DoubledAck:
        Store(frame);
        return Arrive({Ack, Ack});
      case Fault::SlowAck:
        Store(frame);
        return Arrive({Ack}, std::chrono::microseconds(f.delayUs));
    }
  }
  Store(frame);
  Arrive({Ack});
}

// An EEPROM frame is 0x40, its address, its byte, 0x01, 0x00 and the checksum; every other frame
// is a program frame of three address bytes, a length byte and the data.
void FakeLink::Store(const Bytes& frame) {
  if (frame.size() == 6 && frame[0] == 0x40) {
    if (frame[1] < lastEepromAddress) ++eepromPage;
    lastEepromAddress = frame[1];
    eeprom[eepromPage * 256 + frame[1]] = frame[2];
    return;
  }
  if (frame.size() < 5) return;
  const int32_t address = frame[0] << 16 | frame[1] << 8 | frame[2];
  for (size_t i = 4; i + 1 < frame.size(); ++i) {
    flash[address + static_cast<int32_t>(i - 4)] = frame[i];
  }
}

// The stray K arrives just before the frame's last byte has crossed a line of `baud`, the N
// once the frame and its own byte have.
void FakeLink::StrayKThenRefusal(size_t frameBytes) {
  const double byteMs = 11000.0 / baud;
  Arrive({Ack}, static_cast<int>(std::ceil(0.9 * frameBytes * byteMs)));
  Arrive({Refusal}, static_cast<int>(std::ceil((frameBytes + 1) * byteMs)));
}

int32_t FakeLink::Read(uint8_t* buffer, int32_t limit) {
  int32_t count = 0;
  while (!lost && !arriving.empty() && arriving.front().at <= now) {
    Bytes& bytes = arriving.front().bytes;
    int32_t take = std::min<int32_t>(limit - count, static_cast<int32_t>(bytes.size()));
    std::copy_n(bytes.begin(), take, buffer + count);
    count += take;
    bytes.erase(bytes.begin(), bytes.begin() + take);
    if (!bytes.empty()) break;
    arriving.pop_front();
  }
  return count;
}

bool FakeLink::WaitInput(int milliseconds) {
  LinkClock::time_point end = now + std::chrono::milliseconds(milliseconds);
  if (!lost && !arriving.empty() && arriving.front().at <= end) {
    now = std::max(now, arriving.front().at);
    return true;
  }
  now = end;
  return false;
}

void FakeLink::SleepUntil(LinkClock::time_point end) {
  now = std::max(now, end);
}

void FakeLink::StrayKThenLateRefusal(size_t frameBytes, int delayUs) {
  const auto answer = std::chrono::microseconds(
      baud == 0 ? 100 : static_cast<int64_t>(std::ceil((frameBytes + 1) * 11e6 / baud)));
  Arrive({Ack}, answer);
  Arrive({Refusal}, answer + std::chrono::microseconds(delayUs));
}
