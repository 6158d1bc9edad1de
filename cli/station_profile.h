// The locked profile of a station: the build it is, and the images it carries with their
// checksums, said once at its start. Nothing on the command line changes what a station writes.
#pragma once

#include <string>

#include "app/identity.h"

// The build's title with its identity and date, as its window shows it.
std::string ProfileLine(WindowVariant variant);
// The whole profile: the build line, then one line per carried image (its slot, board,
// preparation, program and EEPROM bytes and SHA-256 over its program, EEPROM and tail bytes as
// carried).
std::string ProfileText(WindowVariant variant);
