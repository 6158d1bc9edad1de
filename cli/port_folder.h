// The private port folder of a --port device path: a fresh folder in the temporary folder with a
// com1 link to the device, named by KESTREL_PORTS, that every way out of the program removes.
#pragma once

#include <string>

// Makes the folder and its link to `device` (an absolute path) and points KESTREL_PORTS at it;
// false with `error` set when that cannot be done, and nothing is left behind then.
bool MakePrivatePortFolder(const std::string& device, std::string& error);
// Removes the folder made, if any. Safe inside a signal handler, and harmless when repeated.
void RemovePrivatePortFolder();
