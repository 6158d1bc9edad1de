// JSON strings for the lines that programs and tools write for other programs to read (device
// records, run summaries, soak results).
#pragma once

#include <string>

// A text as a JSON string: quotes and backslashes escaped, every other byte outside printable
// ASCII as \u00XX (a device's text is no UTF-8, so a byte above 127 becomes U+0080 to U+00FF),
// so that any device or program text stays one valid line.
std::string JsonText(const std::string& text);
