// Several ports at once: this program run again for each port with the same options (each run
// drives a main window, its message loop and its stop signals, which are one per process, and a
// port that hangs or crashes takes no other with it), each line of a port's run prefixed with its
// port, lines of different ports never mixed within a line, and a table of the ports at the end.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs the ports (as given on the command line) and returns the exit status: 0 only when every
// port succeeded. `passOn`: the options every port's run is given as well (--record FILE, the
// session options).
int RunPorts(const std::string& program, const std::vector<std::string>& ports,
             const std::vector<std::string>& passOn, std::ostream& out, std::ostream& err);
