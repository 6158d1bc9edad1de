// The compiled-in data of one build configuration: identity, keyword sets, board names and the
// protocol constants. Each configs/<build>/config.cpp defines TheBuildConfig; nothing else does.
#pragma once

#include <array>
#include <cstdint>

struct BuildConfig {
  const char* firmwareIdentity;  // null for a build that carries no identity
  const char* fallbackIdentity;
  std::array<const char*, 10> upgradeKeywords;
  const char* updaterOverrideKeyword;
  std::array<const char*, 13> loaderKeywords;
  std::array<const char*, 2> noLogoKeywords;
  std::array<const char*, 9> primaryLogoKeywords;
  const char* wakeSelector2Keyword;
  std::array<const char*, 6> wakeSelector1Keywords;
  const char* multiDeviceKeyword;
  std::array<const char*, 24> boardNames;  // print indices 2 to 25
  const char* boardName32;                 // print index 32
  const char* preparationName8;
  const char* preparationName9;
  const char* accessString;  // 15 ASCII letters and digits
  uint8_t scrambleConstant;  // K of the scramble key
  const char* buildDate;     // "Jul 19 2021"
  const char* buildTime;     // "08:33:26"
};

extern const BuildConfig TheBuildConfig;
