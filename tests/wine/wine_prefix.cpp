// Making, copying and port-mapping the tests' Wine prefixes.
#include "tests/wine/wine_prefix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Wine maps these into its processes and never writes them, so a test's copy may share them.
constexpr std::array SharedExtensions{".dll", ".exe", ".nls", ".sys", ".drv", ".ocx",
                                      ".cpl", ".acm", ".tlb", ".ds",  ".com", ".ax"};

// The key line of HKLM\Software\Wine\Ports in system.reg, where backslashes are doubled.
constexpr const char* PortsKey = "[Software\\\\Wine\\\\Ports]";

bool IsShared(const fs::path& file) {
  for (const char* extension : SharedExtensions) {
    if (file.extension() == extension) return true;
  }
  return false;
}

int RunTool(const std::vector<std::string>& argv, const std::string& prefix,
            const std::string& output, std::chrono::seconds timeout) {
  std::vector<std::string> environment = WineEnvironment(prefix);
  environment.push_back("DISPLAY=");
  pid_t pid = Spawn(argv, environment, output);
  return pid > 0 ? WaitExit(pid, timeout) : -1;
}

// Holds an exclusive lock on a file for as long as it lives. Wine's server and services never get
// its descriptor: they would hold the lock for as long as they run.
class FileLock {
 public:
  explicit FileLock(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::vector<std::string> WineEnvironment(const std::string& prefix) {
  return {"WINEPREFIX=" + prefix, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
}

std::string EnsureTemplatePrefix(const std::string& path) {
  FileLock lock(path + ".lock");
  // The registry files are written last, when wineboot's server ends.
  if (fs::exists(path + "/system.reg") && fs::exists(path + "/.kestrel-ready")) return "";
  fs::remove_all(path);
  fs::create_directories(path);
  const std::string log = path + ".boot.log";
  if (RunTool({WINEBOOT, "-i"}, path, log, 300s) != 0) return "wineboot failed: " + ReadFile(log);
  RunTool({WINESERVER, "-w"}, path, log, 60s);
  if (!fs::exists(path + "/system.reg")) return "wineboot made no registry: " + ReadFile(log);
  std::ofstream(path + "/.kestrel-ready") << "made by wineboot\n";
  return "";
}

void CopyPrefix(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  for (auto entry = fs::recursive_directory_iterator(from);
       entry != fs::recursive_directory_iterator(); ++entry) {
    const fs::path target = to / entry->path().lexically_relative(from);
    if (entry->is_symlink()) {
      fs::copy_symlink(entry->path(), target);
    } else if (entry->is_directory()) {
      fs::create_directories(target);
    } else if (IsShared(entry->path())) {
      fs::create_hard_link(entry->path(), target);
    } else {
      fs::copy_file(entry->path(), target);
    }
  }
}

bool MapComPorts(const std::string& prefix, const std::vector<ComPort>& ports) {
  const std::string file = prefix + "/system.reg";
  std::istringstream old(ReadFile(file));
  std::ostringstream values;
  for (const ComPort& port : ports) {
    values << "\"COM" << port.number << "\"=\"" << port.device << "\"\n";
  }
  std::ostringstream text;
  bool found = false;
  std::string line;
  while (std::getline(old, line)) {
    if (line.rfind(PortsKey, 0) != 0) {
      text << line << '\n';
      continue;
    }
    found = true;
    text << line << '\n';
    // The key's metadata lines (#time=...) come first; its old values give way to ours.
    while (std::getline(old, line) && !line.empty()) {
      if (line[0] == '#') text << line << '\n';
    }
    text << values.str() << '\n';
  }
  if (!found) text << '\n' << PortsKey << " 0\n" << values.str();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text.str();
  return static_cast<bool>(out);
}

void StopWineServer(const std::string& prefix) {
  const std::string log = prefix + ".wineserver.log";
  RunTool({WINESERVER, "-k"}, prefix, log, 30s);
  RunTool({WINESERVER, "-w"}, prefix, log, 30s);
}
