// What the simulated chip holds: its program flash (the words that are programmed) and its data
// EEPROM, as Intel HEX at byte addresses.
#pragma once

#include <string>

class Processor;

// The flash as Intel HEX: every programmed word, none of the never-programmed ones.
std::string FlashHex(Processor& cpu);
// The whole data EEPROM as Intel HEX from address 0; empty for a chip without one.
std::string EepromHex(Processor& cpu);
