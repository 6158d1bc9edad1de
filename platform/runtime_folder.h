// The user's runtime folder, where the port folder and the single-instance lock live; the same
// folder for every part of the process, chosen once.
#pragma once

#include <string>

// The user's runtime folder (XDG_RUNTIME_DIR, /run/user/<uid>, else TemporaryRuntimeFolder; on
// Windows "%LOCALAPPDATA%\Kestrel", else TemporaryRuntimeFolder of the user's temporary folder).
// The port folder and the single-instance lock live there. Chosen at the first call and kept for
// the whole process; empty when no safe folder could be had.
std::string RuntimeFolder();
// "<temporary>/kestrel-<uid>", made when missing, when it is this user's own folder that nobody
// else may enter (a real folder, mode 0700); otherwise a fresh private "kestrel-<uid>-XXXXXX" next
// to it, so that nothing placed there by someone else is used. Empty when neither can be made.
// On Windows "<temporary>\kestrel-<user name>" when it is a real folder (no link or junction), a
// per-user temporary folder being closed to other users already; else a fresh one next to it.
std::string TemporaryRuntimeFolder(const std::string& temporary);
// The platform's choice, made afresh at each call; RuntimeFolder keeps the first.
std::string ChooseRuntimeFolder();
// Forgets the folder chosen, for tests that change the environment.
void ResetRuntimeFolder();
