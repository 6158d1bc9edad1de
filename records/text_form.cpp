// Device bytes to the UTF-8 both databases keep.
#include "records/text_form.h"

namespace records {

namespace {

// The length of the UTF-8 sequence that starts at i, or 0 when none does (overlong forms,
// surrogates and code points past U+10FFFF included).
size_t SequenceAt(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead == 0) return 0;
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned low = 0x80, high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
  }
  return length;
}

bool IsStoredForm(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = SequenceAt(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string StoredText(const std::string& text) {
  if (IsStoredForm(text)) return text;
  std::string stored;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) {
      stored += "\xef\xbf\xbd";
    } else if (byte < 0x80) {
      stored += c;
    } else {
      stored += static_cast<char>(0xc0 | (byte >> 6));
      stored += static_cast<char>(0x80 | (byte & 0x3f));
    }
  }
  return stored;
}

}  // namespace records
