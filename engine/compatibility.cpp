// Board and preparation compatibility of an image with a device.
#include "engine/compatibility.h"

namespace {

constexpr uint8_t ResFlag = 0x80;
// Bit 4 of a device preparation asks for an image that has it too.
constexpr uint8_t Bit4 = 0x10;

// Preparations (low four bits of the device's code) that also take images of other preparations.
struct PreparationRule {
  uint8_t device;
  uint8_t accepted[3];
  int count;
};

constexpr PreparationRule PreparationRules[] = {
    {1, {1, 4}, 2},
    {2, {1, 2, 4}, 3},
    {5, {4, 5}, 2},
};

bool PreparationAccepted(uint8_t device, uint8_t image) {
  for (const PreparationRule& rule : PreparationRules) {
    if (rule.device != device) continue;
    for (int i = 0; i < rule.count; ++i) {
      if (rule.accepted[i] == image) return true;
    }
    return false;
  }
  return device == image;
}

// An image for board 32 also fits board 16, which it replaces.
bool PrintSuits(uint8_t devicePrint, uint8_t imagePrint) {
  return imagePrint == devicePrint || (imagePrint == 32 && devicePrint == 16);
}

bool PreparationSuits(uint8_t device, uint8_t image) {
  if (device == image) return true;
  if (device == 3 && (image & ResFlag)) return true;
  if ((device & ResFlag) && (image & ResFlag)) return true;
  if ((device & Bit4) && !(image & Bit4)) return false;
  return PreparationAccepted(device & 0x0F, image & 0x6F);
}

}  // namespace

bool ImageSuitsDevice(uint8_t devicePrint, uint8_t devicePreparation, uint8_t imagePrint,
                      uint8_t imagePreparation) {
  return PrintSuits(devicePrint, imagePrint) &&
         PreparationSuits(devicePreparation, imagePreparation);
}
