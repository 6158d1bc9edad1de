// Texts on their way to the operator: written whole to a reader that may go away, and kept from
// driving a terminal or breaking a line with the bytes a device sent.
#pragma once

#include <ostream>
#include <string>

// Writes and flushes the text; false when the reader is gone (the stream failed or threw), after
// which the caller writes no more to it.
bool WriteWhole(std::ostream& out, const std::string& text);

// The text with every control character (below 0x20, and 0x7F) replaced.
std::string ControlsReplaced(const std::string& text, char replacement);
