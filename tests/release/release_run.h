// The release tests' runs of scripts/release over the built Windows programs, and what they read
// back from the files it made: MSI tables and checksums.
#pragma once

#include <string>
#include <vector>

struct CommandRun {
  int status;
  std::string output;  // stdout and stderr
};

// A program with extra environment, its output in folder/<name>.out.
CommandRun RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& folder, const std::string& name);

// scripts/release --built --out folder/out over the Windows programs (no Linux tree: no Debian
// package) for these builds, unsigned unless env ("NAME=value") names a certificate and key.
CommandRun MakeRelease(const std::string& folder, const std::vector<std::string>& builds,
                       std::vector<std::string> env = {});

// The file names of folder/out/SHA256SUMS, in order.
std::vector<std::string> ChecksummedFiles(const std::string& folder);

// One table of an MSI as msiinfo exports it, and one value of its Property table.
std::string MsiTable(const std::string& msi, const std::string& table);
std::string MsiProperty(const std::string& msi, const std::string& name);

// The installer of a build in folder/out, e.g. kestrel-updater-2.7.1.5-windows-x64.msi.
std::string ReleaseFile(const std::string& folder, const std::string& build,
                        const std::string& version, const std::string& extension);
