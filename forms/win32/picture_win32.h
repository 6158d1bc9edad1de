// The logos of the window components' images, taken from the program's bitmap resources (named
// as the images' pictures) and drawn with their transparency.
#pragma once

#include "forms/controls.h"

// Draws the image's picture into a device context (an HDC) over an area of width by height screen
// pixels, as the image's centre, stretch and proportional settings place it. An image whose
// picture is not among the resources draws nothing.
void DrawPicture(const TImage& image, void* deviceContext, int width, int height);

// Deletes the loaded pictures: the state at start.
void ReleasePictures();
