// Private Wine prefixes for the tests: one template per build tree, made once with wineboot, and a
// copy of it per test, whose COM ports lead to pseudo-terminals before its wineserver starts.
#pragma once

#include <string>
#include <vector>

// The environment that points Wine at a prefix and keeps it quiet: no debug channels, and no
// Mono or Gecko installer dialogs.
std::vector<std::string> WineEnvironment(const std::string& prefix);

// Makes the template prefix at `path` unless it exists; callers in parallel wait for the first.
// Empty when it is usable, else what went wrong.
std::string EnsureTemplatePrefix(const std::string& path);

// A copy of the template that Wine can change freely: the code files Wine only reads are hard
// links, everything else (the registry above all) is copied.
void CopyPrefix(const std::string& from, const std::string& to);

struct ComPort {
  int number;          // COMn
  std::string device;  // a pseudo-terminal path
};

// Sets HKLM\Software\Wine\Ports to exactly these ports in the prefix's registry file. Its
// wineserver must not be running: Wine reads the mapping when its server starts.
bool MapComPorts(const std::string& prefix, const std::vector<ComPort>& ports);

// Ends every Wine process of the prefix and its wineserver, and waits for them.
void StopWineServer(const std::string& prefix);
