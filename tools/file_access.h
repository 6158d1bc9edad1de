// kestrel-image's files: inputs read only from regular files of a bounded size, the output replaced
// whole through a fresh temporary file beside it; every failure carries the system's reason.
#pragma once

#include <string>
#include <vector>

// The whole content of a regular file, byte for byte on every platform. Throws InputError "<path>:
// cannot be read: <reason>", the path preceded by namedAt ("manifest:line: ") when a manifest line
// names the file.
std::string ReadInputFile(const std::string& path, const std::string& namedAt = "");

// Replaces output by content, byte for byte, or throws InputError "<output>: cannot be written:
// <reason>" and leaves neither an output nor a temporary file. An output that is the same file as
// one of the inputs, however its path is spelt, is refused.
void ReplaceOutput(const std::string& output, const std::string& content,
                   const std::vector<std::string>& inputs);
