// The CLI's output: a line per text that appears, runs of counting texts ("Try 0", "Try 1" ...)
// cut to first and last, progress as a live line on a terminal (bar, bytes, frame), else as a few
// "progress N%" lines.
#pragma once

#include <ostream>
#include <string>

// From the first write that fails the stream is lost: the log writes nothing more to it, and
// nothing of the log throws.
void StartScreenLog(std::ostream& out, bool terminal);
// A text shown at a place ("message", "status" ...); a blank text means the place went empty.
void LogText(const std::string& place, const std::string& text);
// The place no longer shows its text, so the same text shown again is a new line.
void ForgetPlace(const std::string& place);
void LogProgress(int percent);
// The frame on the line ("frame 0x001F00") and the bytes the device took of all it gets; shown
// only in the live line of a terminal.
void LogFrame(const std::string& frame, long done, long total);
// Writes what is still held back and ends the live line.
void FinishScreenLog();
void ResetScreenLog();

// A text with every number in it replaced by '#': texts of the same shape count something.
std::string TextShape(const std::string& text);
