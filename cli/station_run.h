// A production station: the build's images written into every unit plugged into its ports, until
// stopped; an attempt per unit, each in a process of its own (a port whose driver hangs or whose
// run crashes takes no other port with it), a dashboard or an event log, a record per attempt.
#pragma once

#include <ostream>
#include <string>

#include "app/identity.h"
#include "cli/options.h"

// Runs the station until a stop (Ctrl-C, SIGTERM, SIGHUP, or q on its console); the exit status:
// 0, or 3 when the record of an attempt could not be written. `program` starts the attempts.
int RunStation(const std::string& program, WindowVariant variant, const CliOptions& options,
               std::ostream& out, std::ostream& err, bool terminal);

// The --station --help text.
std::string StationUsageText(const std::string& program);
