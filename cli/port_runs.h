// Several ports at once: this program run again for each port with the same options (each run
// drives a main window, its message loop and its stop signals, which are one per process, and a
// port that hangs or crashes takes no other with it), each line of a port's run prefixed with its
// port, lines of different ports never mixed within a line, and a table of the ports at the end.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs the ports (as given on the command line) and returns the exit status: 0 only when every
// port succeeded. `record` is handed on to every port's run when not empty.
int RunPorts(const std::string& program, const std::vector<std::string>& ports,
             const std::string& record, std::ostream& out, std::ostream& err);
