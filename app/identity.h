// The texts that name the build and the rule that picks its main window from the identity.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "app/build_config.h"

enum class WindowVariant { Updater, Upgrade, Loader };

const char* GetFirmwareIdentity();  // null when the build carries none
const char* DisplayIdentity();      // never empty
const char* UpdaterName();
std::string UpdaterTitle();
const char* BuildDate();
const char* BuildTime();
WindowVariant ChooseWindowVariant();
// The variant rule over any identity and keyword sets (null identity gives Updater).
WindowVariant ChooseWindowVariantFor(const char* identity, const BuildConfig& config);
// Case-sensitive, byte-wise substring test used by every keyword set.
bool ContainsKeyword(const char* text, const char* keyword);
// A keyword set matches when any of its keywords occurs in the text.
template <std::size_t N>
bool ContainsAnyKeyword(const char* text, const std::array<const char*, N>& keywords) {
  for (const char* keyword : keywords) {
    if (ContainsKeyword(text, keyword)) return true;
  }
  return false;
}
