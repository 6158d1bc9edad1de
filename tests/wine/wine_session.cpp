// A test's Wine prefix and the programs it runs.
#include "tests/wine/wine_session.h"

#include <algorithm>
#include <filesystem>

#include "tests/e2e/processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string WindowsProgram(const std::string& name) {
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(WINDOWS_PROGRAMS, error);
       entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    if (error) break;
    // CMake's own folders and Wine prefixes hold no program of the build.
    if (entry->is_directory() && (entry->path().filename() == "CMakeFiles" ||
                                  fs::exists(entry->path() / "system.reg", error))) {
      entry.disable_recursion_pending();
    } else if (entry->path().filename() == name && entry->is_regular_file()) {
      return entry->path().string();
    }
  }
  return "";
}

std::string ReadOutput(const std::string& path) {
  std::string text = ReadFile(path);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

WineSession::WineSession(const std::string& folder, const std::string& display)
    : folder_(folder), prefix_(folder + "/prefix"), display_(display) {
  error_ = EnsureTemplatePrefix(WINE_TEMPLATE_PREFIX);
  if (error_.empty()) CopyPrefix(WINE_TEMPLATE_PREFIX, prefix_);
}

WineSession::~WineSession() {
  if (fs::exists(prefix_)) StopWineServer(prefix_);
}

bool WineSession::MapPorts(const std::vector<ComPort>& ports) {
  StopWineServer(prefix_);
  booted_ = false;
  return MapComPorts(prefix_, ports);
}

// Whatever starts the server and the services hands them its output file for good, and the server
// writes there, e.g. a dump of its objects when a port's pseudo-terminal hangs up: a program's
// output must not be that file.
void WineSession::Boot() {
  if (booted_) return;
  booted_ = true;
  WaitExit(Spawn({WINESERVER, "-p"}, Environment(), folder_ + "/wineserver.log"), 30s);
  WaitExit(Spawn({WINE, "cmd", "/c", "exit"}, Environment(), folder_ + "/wine-services.log"), 120s);
}

std::vector<std::string> WineSession::Environment() const {
  std::vector<std::string> environment = WineEnvironment(prefix_);
  // Without a display Wine draws nothing and asks for no X server.
  environment.push_back("DISPLAY=" + display_);
  return environment;
}

pid_t WineSession::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& output) {
  Boot();
  std::vector<std::string> argv{WINE, program};
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(argv, Environment(), output);
}

ProgramRun WineSession::Run(const std::string& program, const std::vector<std::string>& args,
                            const std::string& output, std::chrono::milliseconds timeout) {
  const pid_t pid = Start(program, args, output);
  const int status = pid > 0 ? WaitExit(pid, timeout) : -1;
  return {status, ReadOutput(output)};
}

ProgramRun WineSession::Tool(const std::vector<std::string>& args) {
  const std::string output = folder_ + "/wine-tool-" + std::to_string(++toolRuns_) + ".out";
  return Run(args.front(), {args.begin() + 1, args.end()}, output, 60s);
}
