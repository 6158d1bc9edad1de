// What the CLI's standard output is connected to.
#pragma once

// Whether the standard output is a terminal, which gets a live progress line.
bool OutputIsTerminal();
