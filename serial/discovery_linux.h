// Where port discovery on Linux reads the kernel's device tree and device nodes, so that tests can
// give it a small fake tree.
#pragma once

#include <string>

// Replace "/sys" and "/dev"; an empty text goes back to the system's own.
void SetSysfsRoot(const std::string& path);
void SetDevRoot(const std::string& path);
