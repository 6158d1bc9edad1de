// The CLI program: one press of the main window's update button, headless, with the texts of the
// window as output lines, for one port or for several at once; --list-ports, --record. Exit
// codes: 0 success, 1 failure or stop, 2 wrong command line or a record file not writable, 3
// success with the record of a device not written.
#pragma once

#include <ostream>

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal);
