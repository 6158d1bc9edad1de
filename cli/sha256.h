// SHA-256 of a run of bytes, as lower-case hex: the checksum a station shows of each image it
// carries, for comparing with the release's list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
 public:
  Sha256();
  void Add(const uint8_t* bytes, size_t count);
  // The checksum of everything added; the object is spent.
  std::string Hex();

 private:
  void Block(const uint8_t* block);

  uint32_t state_[8];
  uint8_t pending_[64];
  size_t pendingCount_ = 0;
  uint64_t totalBytes_ = 0;
};
