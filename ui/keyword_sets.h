// Matching the build's identity against a whole keyword set, as the windows do for their logos and
// wake-up byte; a set matches when any of its keywords occurs in the text.
#pragma once

#include <array>
#include <cstddef>

#include "app/identity.h"

template <std::size_t N>
bool ContainsAnyKeyword(const char* text, const std::array<const char*, N>& keywords) {
  for (const char* keyword : keywords) {
    if (ContainsKeyword(text, keyword)) return true;
  }
  return false;
}
