// The state of a program that has just started, for the tests of every folder: no windows, no
// instance lock, no installed link or run events, each module's process-wide state at its start.
#pragma once

void ResetProgramState();
