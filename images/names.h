// Names of circuit boards (prints), their connectors and firmware preparations, by the one-byte
// codes that devices and images carry.
#pragma once

#include <cstdint>

constexpr int8_t PrintNameRows = 33;
constexpr int8_t PreparationNameRows = 11;

const char* PrintNames(int row);        // row 0..32
const char* ConnectorNames(int row);    // row 0..32
const char* PreparationNames(int row);  // row 0..10
const char* PrintName(int32_t printIndex);
