// The record file that several CLI programs append to at once, a whole line per write, and the
// name of the machine that the records carry.
#pragma once

#include <string>

// Opens (creating it when missing) the file for appending, for the rest of the program; an error
// text when it cannot be written, else empty.
std::string OpenRecordFile(const std::string& path);
// Appends the line in one write, so that lines of programs appending at the same time never
// interleave; false when it could not be written whole.
bool AppendRecordLine(const std::string& line);
void CloseRecordFile();

std::string HostName();
