// Whether a carried image suits the device's circuit board (print) and firmware preparation.
// Pure rules over the four codes; the programming run decides when they apply.
#pragma once

#include <cstdint>

bool ImageSuitsDevice(uint8_t devicePrint, uint8_t devicePreparation, uint8_t imagePrint,
                      uint8_t imagePreparation);
