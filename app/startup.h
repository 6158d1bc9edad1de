// Program start-up: one instance at a time, the windows of the build's variant in their fixed
// order, the message loop until the main window closes, and the display of escaping exceptions.
#pragma once

#include "app/identity.h"
#include "engine/update_session.h"

// Runs the program on the installed forms backend; the exit code is 0 on every path.
int RunProgram(int argc, const char* const* argv);

// Creates the windows of a variant, hidden: the variant's main window first (it becomes the
// application's main window), then Form1, Form3 and Form4. An exception from a constructor leaves
// that window's reference empty and is passed on.
void CreateWindows(WindowVariant variant);
// The same, the main window's session with the options that the program's main made.
void CreateWindows(WindowVariant variant, const SessionOptions& options);
// Destroys every window that exists, newest first, and empties the references.
void DestroyWindows();
