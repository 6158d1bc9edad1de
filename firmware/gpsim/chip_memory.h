// What the simulated chip holds: its program flash and its data EEPROM, whole, as Intel HEX at byte
// addresses. Flash never programmed reads as gpsim has it (0x3FFF words).
#pragma once

#include <string>

class Processor;

std::string FlashHex(Processor& cpu);
// The whole data EEPROM as Intel HEX from address 0; empty for a chip without one.
std::string EepromHex(Processor& cpu);
