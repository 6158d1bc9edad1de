// kestrel-wine-launch PROGRAM.exe [ARGS...]: runs a Windows program of the build under Wine in a
// prefix of the build tree whose COM1 is the link com1 of the port folder (KESTREL_PORTS), as the
// Linux programs find their port. The prefix's wineserver stays up a minute after its last
// program, so that a run measured right after another pays no Wine start-up. Used by wine_bench.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/processes.h"
#include "tests/wine/wine_prefix.h"
#include "tests/wine/wine_session.h"

int main(int argc, char** argv) {
  const char* ports = getenv("KESTREL_PORTS");
  if (argc < 2 || !ports) {
    std::fprintf(stderr, "usage: KESTREL_PORTS=FOLDER kestrel-wine-launch PROGRAM.exe [ARGS...]\n");
    return 2;
  }
  const std::string program = WindowsProgram(argv[1]);
  if (program.empty()) {
    std::fprintf(stderr, "kestrel-wine-launch: no %s in %s\n", argv[1], WINDOWS_PROGRAMS);
    return 2;
  }
  const std::string error = EnsureTemplatePrefix(WINE_TEMPLATE_PREFIX);
  if (!error.empty()) {
    std::fprintf(stderr, "kestrel-wine-launch: %s\n", error.c_str());
    return 1;
  }
  const std::string prefix = LAUNCH_PREFIX;
  if (!std::filesystem::exists(prefix)) CopyPrefix(WINE_TEMPLATE_PREFIX, prefix);
  // Wine reads its port mapping when its server starts: a new port folder needs a new server.
  const std::string link = std::string(ports) + "/com1";
  const std::string mapped = prefix + ".port";
  if (ReadFile(mapped) != link) {
    StopWineServer(prefix);
    MapComPorts(prefix, {{1, link}});
    std::ofstream(mapped, std::ios::trunc) << link;
  }
  for (std::string setting : WineEnvironment(prefix)) {
    const size_t equals = setting.find('=');
    setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
  }
  unsetenv("DISPLAY");
  const pid_t server = Spawn({WINESERVER, "-p60"}, {}, prefix + ".wineserver.log");
  WaitExit(server, std::chrono::seconds(30));
  std::vector<char*> args{const_cast<char*>(WINE), const_cast<char*>(program.c_str())};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(WINE, args.data());
  std::perror("kestrel-wine-launch: wine");
  return 1;
}
