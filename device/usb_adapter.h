// The USB-serial adapter between the simulated bootloader's UART and the updater: bytes from the
// device wait in the adapter until its latency timer runs out after the last one, or go at once
// when they fill its buffer, as an FTDI-style adapter forwards them over USB.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class UsbAdapter {
 public:
  using Clock = std::chrono::steady_clock;

  // A full-speed adapter sends a USB packet of 64 bytes, two of them its own modem status.
  static constexpr size_t BufferBytes = 62;

  // A latency of zero is no adapter: every byte is passed on as it arrives.
  explicit UsbAdapter(std::chrono::milliseconds latency) : latency_(latency) {}

  // A byte from the device reached the adapter at `arrived`; the bytes to pass on now.
  std::vector<uint8_t> Receive(uint8_t byte, Clock::time_point arrived);
  // When the bytes held go out; none while nothing is held.
  std::optional<Clock::time_point> Deadline() const;
  // The bytes held, when their time has come by `now`; nothing otherwise.
  std::vector<uint8_t> TakeDue(Clock::time_point now);
  // Everything held, at once (the device goes away and its adapter passes on what it has).
  std::vector<uint8_t> TakeAll();

 private:
  std::chrono::milliseconds latency_;
  std::vector<uint8_t> held_;
  Clock::time_point lastArrival_;
};
