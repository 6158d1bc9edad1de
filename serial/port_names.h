// How ports are named on this machine: the port folder with its comN links, the fixed device
// paths of COM1 to COM96, and the COMn texts users see. Shared by the port table and discovery.
#pragma once

#include <cstdint>
#include <string>

// The user's runtime folder (XDG_RUNTIME_DIR, /run/user/<uid>, else TemporaryRuntimeFolder). The
// port folder and the single-instance lock live there. Chosen at the first call and kept for the
// whole process; empty when no safe folder could be had.
std::string RuntimeFolder();
// "<temporary>/kestrel-<uid>", made when missing, when it is this user's own folder that nobody
// else may enter (a real folder, mode 0700); otherwise a fresh private "kestrel-<uid>-XXXXXX" next
// to it, so that nothing placed there by someone else is used. Empty when neither can be made.
std::string TemporaryRuntimeFolder(const std::string& temporary);
// Forgets the folder chosen, for tests that change the environment.
void ResetRuntimeFolder();

// The folder of comN links: KESTREL_PORTS, else the user's runtime folder + "/kestrel/ports";
// empty when there is no runtime folder.
std::string PortFolder();

// The link of an index in the port folder ("<folder>/com7" for index 6), whether or not it exists;
// empty without a port folder.
std::string PortLinkPath(int32_t index);

// COM1-32 are /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31, COM65-96 /dev/ttyACM0-31; other indexes
// have no fixed device and give an empty text. devRoot replaces "/dev" (for tests).
std::string FixedDevicePath(int32_t index, const std::string& devRoot = "/dev");

// The index of a port name such as "COM7" or "com7" (6), or -1 when it names no port
// 0..MaxPortIndex.
int32_t PortIndexFromName(const std::string& name);

// "COM<index+1>".
std::string PortName(int32_t index);
