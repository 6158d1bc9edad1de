// Keyword sets and board names of the device family that the three example builds serve; each
// build adds its own identity, access string and scrambling constant.
#pragma once

#include <array>

#include "app/build_config.h"

inline constexpr std::array<const char*, 10> ExampleUpgradeKeywords = {
    "PLX", "PLXM", "DRV", "DRV.P", "UPG", "LN2", "FAB", "EOL", "MD4", "STN"};
// Holds "VL", the first Loader keyword: identities with it keep the Updater window.
inline constexpr const char* ExampleOverrideKeyword = "KVL";
inline constexpr std::array<const char*, 13> ExampleLoaderKeywords = {
    "VL", "VLR", "LDR", "BX", "BX2", "HT7", "QN", "ZR.1", "VEL", "TKN", "LD5", "RMX", "K9"};
inline constexpr std::array<const char*, 2> ExampleNoLogoKeywords = {ExampleOverrideKeyword, "NLG"};
inline constexpr std::array<const char*, 9> ExamplePrimaryLogoKeywords = {
    "KST", "DRV", "VLR", "PLX", "KS2", "KST.S", "CB7", "TRX", "HM4"};
inline constexpr const char* ExampleWakeSelector2Keyword = "WK2";
inline constexpr std::array<const char*, 6> ExampleWakeSelector1Keywords = {"TQN", "N1X", "NX",
                                                                            "NB4", "NQ",  "N.1"};
inline constexpr const char* ExampleMultiDeviceKeyword = "DRV";

// Print indices 2 to 25; board 32 is a variant of board 16 and runs its firmware.
inline constexpr std::array<const char*, 24> ExampleBoardNames = {
    "BASE-14", "CTRL-A", "CTRL-B",  "CAN-NODE", "CAN-NODE2", "IO-16",   "IO-16R",  "RELAY-8",
    "SENS-T",  "SENS-P", "DISP-4",  "DISP-8",   "GATE-DB9",  "MOTOR-1", "MOTOR-2", "VALVE-4",
    "PUMP-3",  "HEAT-2", "NET-ETH", "PROBE-6",  "LIGHT-S",   "LIGHT-M", "KEYPAD",  "BASE-14B"};
inline constexpr const char* ExampleBoardName32 = "MOTOR-2X";
inline constexpr const char* ExamplePreparationName8 = "LIN";
inline constexpr const char* ExamplePreparationName9 = "MDB";

// A build of the example family: the shared sets and names around the build's own identity,
// access string, scrambling constant and build stamp.
constexpr BuildConfig ExampleFamilyConfig(const char* identity, const char* fallbackIdentity,
                                          const char* accessString, uint8_t scrambleConstant,
                                          const char* buildDate, const char* buildTime) {
  return {
      .firmwareIdentity = identity,
      .fallbackIdentity = fallbackIdentity,
      .upgradeKeywords = ExampleUpgradeKeywords,
      .updaterOverrideKeyword = ExampleOverrideKeyword,
      .loaderKeywords = ExampleLoaderKeywords,
      .noLogoKeywords = ExampleNoLogoKeywords,
      .primaryLogoKeywords = ExamplePrimaryLogoKeywords,
      .wakeSelector2Keyword = ExampleWakeSelector2Keyword,
      .wakeSelector1Keywords = ExampleWakeSelector1Keywords,
      .multiDeviceKeyword = ExampleMultiDeviceKeyword,
      .boardNames = ExampleBoardNames,
      .boardName32 = ExampleBoardName32,
      .preparationName8 = ExamplePreparationName8,
      .preparationName9 = ExamplePreparationName9,
      .accessString = accessString,
      .scrambleConstant = scrambleConstant,
      .buildDate = buildDate,
      .buildTime = buildTime,
  };
}
