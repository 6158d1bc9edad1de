// Frame planning of the programming run, without any port.
#include "engine/frame_plan.h"

#include <algorithm>

namespace {

constexpr uint8_t ErasedFlash = 0xFF;
constexpr uint8_t EepromCommand = 0x40;

// The 8-bit family's blocks fit a one-byte length; the 16-bit family's 256 need two.
bool WideLength(int32_t blockSize) {
  return blockSize > 255;
}

std::vector<uint8_t> FrameHeader(int32_t address, int32_t length, int32_t blockSize) {
  std::vector<uint8_t> frame{static_cast<uint8_t>(address >> 16),
                             static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  if (WideLength(blockSize)) frame.push_back(static_cast<uint8_t>(length >> 8));
  frame.push_back(static_cast<uint8_t>(length));
  return frame;
}

}  // namespace

uint8_t FrameChecksum(const uint8_t* bytes, int count) {
  uint8_t sum = 0;
  for (int i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<uint8_t>(-sum);
}

int SumFrameTail(uint8_t* frame, int count) {
  uint16_t sum = 0;
  for (int i = 0; i < count; ++i) sum += frame[i];
  frame[count] = static_cast<uint8_t>(sum >> 8);
  frame[count + 1] = static_cast<uint8_t>(sum);
  return count + 2;
}

int FrameHeaderLength(int32_t blockSize) {
  return WideLength(blockSize) ? 5 : 4;
}

// A full block is dropped when the address right after it lies in the skip range, ends included;
// the last block always goes out. A range of length 0 is none.
std::vector<ProgramBlock> PlanProgramBlocks(int32_t byteCount, const FrameGeometry& geometry,
                                            int32_t skipStart, int32_t skipLength) {
  std::vector<ProgramBlock> blocks;
  if (geometry.blockSize <= 0 || geometry.addressUnit <= 0) return blocks;
  for (int32_t first = 0; first < byteCount; first += geometry.blockSize) {
    ProgramBlock block;
    block.first = first;
    block.count = std::min(geometry.blockSize, byteCount - first);
    block.address = first / geometry.addressUnit;
    block.next = (first + block.count) / geometry.addressUnit;
    block.last = first + block.count >= byteCount;
    block.skipped = !block.last && skipStart != 0 && skipLength > 0 && block.next >= skipStart &&
                    block.next <= skipStart + skipLength;
    blocks.push_back(block);
  }
  return blocks;
}

std::vector<uint8_t> ProgramFrameBytes(const uint8_t* image, const ProgramBlock& block,
                                       const FrameGeometry& geometry, uint8_t fill,
                                       const std::vector<uint8_t>& jump) {
  bool filled = block.last && geometry.fillLastBlock;
  int32_t length = filled ? geometry.blockSize : block.count;
  std::vector<uint8_t> frame = FrameHeader(block.address, length, geometry.blockSize);
  const size_t header = frame.size();
  frame.insert(frame.end(), image + block.first, image + block.first + block.count);
  for (int32_t i = block.first; i < block.first + block.count; ++i) {
    if (i < static_cast<int32_t>(jump.size())) frame[header + i - block.first] = jump[i];
  }
  frame.resize(frame.size() + (length - block.count), fill);
  return frame;
}

std::vector<uint8_t> FixFrameBytes(int32_t programEnd, int32_t blockSize, const uint8_t* tail,
                                   int32_t tailLength, uint8_t key) {
  std::vector<uint8_t> frame = FrameHeader(programEnd, blockSize, blockSize);
  size_t header = frame.size();
  frame.resize(header + blockSize, ErasedFlash ^ key);
  int32_t count = std::clamp(tailLength, 0, blockSize);
  size_t tailStart = frame.size() - count;
  for (int32_t i = 0; i < count; ++i) frame[tailStart + i] = tail[i] ^ key;
  return frame;
}

// The address field has one byte, so EEPROM addresses above 255 wrap.
std::vector<uint8_t> EepromFrameBytes(int32_t index, uint8_t value) {
  return {EepromCommand, static_cast<uint8_t>(index), value, 0x01, 0x00};
}

std::vector<uint8_t> KeyedJump(const uint8_t* jumpBytes, int32_t jumpLength, uint8_t key) {
  std::vector<uint8_t> jump(jumpBytes, jumpBytes + std::max(jumpLength, 0));
  for (uint8_t& b : jump) b ^= key;
  return jump;
}
