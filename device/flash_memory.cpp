// Erasing and programming the simulated flash, byte by byte.
#include "device/flash_memory.h"

#include <algorithm>

#include "images/scramble_key.h"

namespace {

using std::chrono::microseconds;

void EraseUnit(DeviceRecord& device, size_t unit) {
  const size_t unitBytes = static_cast<size_t>(device.layout.eraseBytes);
  const size_t first = unit * unitBytes;
  std::fill_n(device.flash.begin() + static_cast<ptrdiff_t>(first), unitBytes, -1);
  device.unitErasedInSession[unit] = true;
  ++device.counts.erasedUnits;
}

// The units the bootloader erases before it writes image bytes first to end - 1.
microseconds Erase(DeviceRecord& device, EraseRule rule, size_t first, size_t end) {
  const size_t unitBytes = static_cast<size_t>(device.layout.eraseBytes);
  int erased = 0;
  if (rule == EraseRule::AtUnitStart) {
    if (first % unitBytes == 0) {
      EraseUnit(device, first / unitBytes);
      ++erased;
    }
  } else {
    for (size_t unit = first / unitBytes; unit <= (end - 1) / unitBytes; ++unit) {
      if (device.unitErasedInSession[unit]) continue;
      EraseUnit(device, unit);
      ++erased;
    }
  }
  return device.flashTimes.erase * erased;
}

struct ByteProgramming {
  bool overProgrammed = false;  // the byte had been programmed since its last erase
  bool differed = false;        // and held another value than the one programmed now
};

// Programming clears the bits that are 0 in the data and leaves the others: the chip's own bytes
// are plain, so where the image is scrambled the AND is taken over the unscrambled values.
ByteProgramming ProgramByte(DeviceRecord& device, size_t index, uint8_t received,
                            uint8_t keyAddress, std::optional<uint8_t> constant) {
  ByteProgramming result;
  const int16_t held = device.flash[index];
  device.flash[index] = received;
  const uint8_t heldKeyAddress = device.flashKeyAddress[index];
  device.flashKeyAddress[index] = keyAddress;
  if (held < 0) return result;
  result.overProgrammed = true;
  const uint8_t heldKey = constant ? ScrambleKeyWith(*constant, heldKeyAddress) : 0;
  const uint8_t newKey = constant ? ScrambleKeyWith(*constant, keyAddress) : 0;
  const uint8_t heldPlain = static_cast<uint8_t>(held ^ heldKey);
  const uint8_t newPlain = static_cast<uint8_t>(received ^ newKey);
  result.differed = heldPlain != newPlain;
  device.flash[index] = static_cast<int16_t>((heldPlain & newPlain) ^ newKey);
  return result;
}

// The part first to end - 1 of one row, in one or more self-timed writes.
microseconds ProgramRow(DeviceRecord& device, size_t row, size_t first, size_t end,
                        const uint8_t* data, uint8_t keyAddress, std::optional<uint8_t> constant) {
  bool overProgrammed = false, differed = false;
  for (size_t i = first; i < end; ++i) {
    const ByteProgramming byte = ProgramByte(device, i, data[i - first], keyAddress, constant);
    overProgrammed |= byte.overProgrammed;
    differed |= byte.differed;
  }
  DeviceCounts& counts = device.counts;
  ++counts.programmedRows;
  if (overProgrammed) {
    ++counts.reprogrammedRows;
    counts.reprogrammedRowsChanged += differed;
    device.reprogrammedAddresses.push_back(
        static_cast<uint32_t>(row * static_cast<size_t>(device.layout.rowBytes) /
                              static_cast<size_t>(device.layout.addressUnit)));
  }
  const size_t block = static_cast<size_t>(device.layout.writeBlockBytes);
  return device.flashTimes.write * static_cast<int>((end - first + block - 1) / block);
}

}  // namespace

void StartFlashSession(DeviceRecord& device) {
  std::fill(device.unitErasedInSession.begin(), device.unitErasedInSession.end(), false);
}

std::optional<microseconds> ProgramFlash(DeviceRecord& device, EraseRule rule, uint32_t address,
                                         const uint8_t* data, int32_t length,
                                         std::optional<uint8_t> constant) {
  const DeviceLayout& layout = device.layout;
  const int64_t units = (length + layout.addressUnit - 1) / layout.addressUnit;
  if (static_cast<int64_t>(address) + units > layout.bootloaderStart) return std::nullopt;
  if (length <= 0) return microseconds(0);
  const size_t first = static_cast<size_t>(address) * static_cast<size_t>(layout.addressUnit);
  const size_t end = first + static_cast<size_t>(length);
  microseconds busy = Erase(device, rule, first, end);
  const size_t rowBytes = static_cast<size_t>(layout.rowBytes);
  for (size_t row = first / rowBytes; row <= (end - 1) / rowBytes; ++row) {
    const size_t from = std::max(first, row * rowBytes);
    const size_t to = std::min(end, (row + 1) * rowBytes);
    busy += ProgramRow(device, row, from, to, data + (from - first), static_cast<uint8_t>(address),
                       constant);
  }
  return busy;
}
