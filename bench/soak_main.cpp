// kestrel-soak: the fault soak from the command line. Exit status 0 when no run crashed, hung,
// claimed a false success, wrote into a bootloader, left a device that cannot start, programmed a
// row twice with other data, told two stories, ended otherwise than its fault leads to, ignored a
// stop or left a device that a second run did not recover.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bench/soak.h"

namespace {

const char* const Usage = R"(Usage: kestrel-soak [options]

Runs the CLIs of the example builds (updater, upgrade, loader) against kestrel-device, many times,
each run with one fault: refusals, silence, noise, a byte dropped, changed or doubled on the line
in either direction, a late duplicate K, an N that arrives as K, N and K in one answer, a line
that echoes, a stale K before the first identification, a production line whose second device's
preparation byte is 0x4B, a skip range over the first block, a vanishing device, a stop request
(SIGINT), a kill (SIGKILL), a reader of the CLI's output that goes away, a refusal that comes late
behind a stray K, slow erases behind a USB adapter of 2, 8 or 16 ms with a late doubled K and a
refusal after them, or a doubled K or N in one adapter burst; the timed faults strike at a chosen
kind of place (mid-page, a page start, the last loop frame, the fix block, the first or last
EEPROM frame, next to a skip range). The device keeps flash as the chips do and erases it at a
unit's start or at the first touch, drawn per run. After a stop, a kill or a vanished device
(which comes back) the CLI runs again at once on the same single device, which must then hold
the image. Run i's build, device and fault follow from the seed and i alone. Every run is
checked: it ends within its bound and never by a signal it was not sent, its exit status and last
text agree, it ends as its fault leads to, a success is claimed only over memory equal to the
image (an N that arrives as K aside: nothing can tell it from a real K), no row is programmed
twice with other data without an erase, the bootloader is never written and the reset vector
leads into it. The exit status is 1 when any check fails.

  --runs N          number of runs (default 100 unless --seconds is given)
  --seconds S       start runs until S seconds have passed
  --seed S          seed of the soak (default 1)
  --first I         number of the first run (default 0): --first 17 --runs 1 repeats run 17
  --jobs J          runs at a time (default 2)
  --kinds K,...     only these fault kinds, e.g. late-ack,refusal-to-k or
                    late-n,slow-answer,doubled-burst
  --pace BAUD       the wire timing of the paced half of the runs (default 115200; 0: none)
  --bound S         seconds a run may take before it counts as hung (default 60)
  --programs DIR    a build folder holding device/kestrel-device and kestrel-<build>-cli
                    (default: the programs of this build)
  --json FILE       one JSON line per run into FILE (default: standard output)
  --help            this text
)";

bool ParseKinds(const std::string& text, std::vector<FaultKind>& kinds) {
  std::stringstream list(text);
  for (std::string name; std::getline(list, name, ',');) {
    FaultKind kind;
    if (!FaultKindFromName(name, kind)) return false;
    kinds.push_back(kind);
  }
  return !kinds.empty();
}

bool ParseNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && value >= 0;
}

// False with a message for a command line that makes no sense.
bool ParseArgs(int argc, char** argv, SoakOptions& options, std::string& jsonPath,
               std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") return false;
    if (i + 1 >= argc) {
      error = arg + " needs a value";
      return false;
    }
    const std::string value = argv[++i];
    double number = 0;
    const bool numeric = ParseNumber(value, number);
    if (arg == "--kinds") {
      if (!ParseKinds(value, options.choice.kinds)) error = "unknown fault kind in " + value;
    } else if (arg == "--programs") {
      options.programs.device = value + "/device/kestrel-device";
      for (SoakBuildPrograms& build : options.programs.builds) {
        build.cli = value + "/kestrel-" + build.name + "-cli";
      }
    } else if (arg == "--json") {
      jsonPath = value;
    } else if (!numeric) {
      error = "unknown option " + arg + " or not a number: " + value;
    } else if (arg == "--runs") {
      options.runs = static_cast<int>(number);
    } else if (arg == "--seconds") {
      options.seconds = number;
    } else if (arg == "--seed") {
      options.choice.seed = static_cast<uint64_t>(number);
    } else if (arg == "--first") {
      options.firstRun = static_cast<int>(number);
    } else if (arg == "--jobs") {
      options.jobs = static_cast<int>(number);
    } else if (arg == "--pace") {
      options.choice.paceBaud = options.programs.paceBaud = static_cast<uint32_t>(number);
    } else if (arg == "--bound") {
      options.programs.boundSeconds = number;
    } else {
      error = "unknown option " + arg;
    }
    if (!error.empty()) return false;
  }
  if (options.runs == 0 && options.seconds == 0) options.runs = 100;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  SoakOptions options;
  options.programs.device = KESTREL_DEVICE;
  options.programs.builds = {KESTREL_BUILD_TABLE};
  options.jobs = 2;
  std::string jsonPath, error;
  if (!ParseArgs(argc, argv, options, jsonPath, error)) {
    if (error.empty()) {
      std::cout << Usage;
      return 0;
    }
    std::cerr << "kestrel-soak: " << error << "\n" << Usage;
    return 2;
  }
  // A CLI's pipe that the soak closes must not end the soak; the CLIs get SIGPIPE back.
  signal(SIGPIPE, SIG_IGN);
  std::ofstream json;
  if (!jsonPath.empty()) {
    json.open(jsonPath);
    if (!json) {
      std::cerr << "kestrel-soak: cannot write " << jsonPath << "\n";
      return 2;
    }
  }
  std::ostream& lines = jsonPath.empty() ? std::cout : json;
  int done = 0;
  const SoakTally tally = RunSoak(options, [&](const std::string& line) {
    lines << line << std::endl;
    if (++done % 50 == 0) std::cerr << "kestrel-soak: " << done << " runs\n";
  });
  std::cout << tally.Table() << std::flush;
  return tally.Clean() ? 0 : 1;
}
