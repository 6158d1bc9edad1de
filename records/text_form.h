// Texts as both databases keep them: valid UTF-8 without NUL, so that a row reads the same in the
// local store and on the server (whose text type refuses anything else).
#pragma once

#include <string>

namespace records {

// The text itself when it is valid UTF-8 without NUL; otherwise each byte above 127 taken as
// Latin-1 (a device sends bytes, not UTF-8) and each NUL as U+FFFD.
std::string StoredText(const std::string& text);

}  // namespace records
