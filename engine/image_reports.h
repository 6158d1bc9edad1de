// What the programming run shows about the selected image: a missing or oversized image, and the
// mark of an image that is carried unscrambled.
#pragma once

#include <cstdint>

void ReportNoImage();
void ReportImageTooBig();
void ShowImageMark(uint8_t plain);
