// Running scripts/release and reading what it made.
#include "tests/release/release_run.h"

#include <chrono>
#include <filesystem>
#include <sstream>

#include "tests/e2e/processes.h"

using namespace std::chrono_literals;

CommandRun RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& folder, const std::string& name) {
  const std::string output = folder + "/" + name + ".out";
  const pid_t pid = Spawn(argv, env, output);
  const int status = pid > 0 ? WaitExit(pid, 240s) : -1;
  return {status, ReadFile(output)};
}

CommandRun MakeRelease(const std::string& folder, const std::vector<std::string>& builds,
                       std::vector<std::string> env) {
  // The script sees only the signing setup given here, whatever the caller's environment holds.
  std::vector<std::string> argv{"/usr/bin/env"};
  for (const char* name : {"KESTREL_SIGN_CERT", "KESTREL_SIGN_KEY", "KESTREL_SIGN_PASSWORD",
                           "KESTREL_SIGN_PASSWORD_FILE", "KESTREL_SIGN_TIMESTAMP"}) {
    argv.insert(argv.end(), {"-u", name});
  }
  env.push_back("KESTREL_WINDOWS_DIR=" WINDOWS_PROGRAMS);
  env.push_back("KESTREL_BUILD_DIR=" + folder + "/no-linux-tree");
  argv.insert(argv.end(), env.begin(), env.end());
  argv.insert(argv.end(), {RELEASE_SCRIPT, "--built", "--out", folder + "/out"});
  argv.insert(argv.end(), builds.begin(), builds.end());
  return RunCommand(argv, {}, folder, "release");
}

std::vector<std::string> ChecksummedFiles(const std::string& folder) {
  std::istringstream sums(ReadFile(folder + "/out/SHA256SUMS"));
  std::vector<std::string> files;
  std::string sum, file;
  while (sums >> sum >> file) files.push_back(file);
  return files;
}

std::string MsiTable(const std::string& msi, const std::string& table) {
  const std::string folder = std::filesystem::path(msi).parent_path().parent_path();
  return RunCommand({MSIINFO, "export", msi, table}, {}, folder, "msiinfo").output;
}

std::string MsiProperty(const std::string& msi, const std::string& name) {
  std::istringstream rows(MsiTable(msi, "Property"));
  std::string row;
  while (std::getline(rows, row)) {
    if (row.rfind(name + "\t", 0) == 0) {
      std::string value = row.substr(name.size() + 1);
      if (!value.empty() && value.back() == '\r') value.pop_back();
      return value;
    }
  }
  return "";
}

std::string ReleaseFile(const std::string& folder, const std::string& build,
                        const std::string& version, const std::string& extension) {
  return folder + "/out/kestrel-" + build + "-" + version + "-windows-x64." + extension;
}
