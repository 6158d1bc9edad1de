// The adapter's buffer and latency timer.
#include "device/usb_adapter.h"

std::vector<uint8_t> UsbAdapter::Receive(uint8_t byte, Clock::time_point arrived) {
  held_.push_back(byte);
  lastArrival_ = arrived;
  if (latency_.count() > 0 && held_.size() < BufferBytes) return {};
  return TakeAll();
}

std::optional<UsbAdapter::Clock::time_point> UsbAdapter::Deadline() const {
  if (held_.empty()) return std::nullopt;
  return lastArrival_ + latency_;
}

std::vector<uint8_t> UsbAdapter::TakeDue(Clock::time_point now) {
  const std::optional<Clock::time_point> due = Deadline();
  if (!due || now < *due) return {};
  return TakeAll();
}

std::vector<uint8_t> UsbAdapter::TakeAll() {
  std::vector<uint8_t> bytes;
  bytes.swap(held_);
  return bytes;
}
