// kestrel-records: asks the local records database or the shared server, or sends the local rows
// that wait for the server.
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "records/export.h"
#include "records/local_store.h"
#include "records/outbox.h"
#include "records/recorder.h"
#include "records/server_link.h"
#include "records/tool_options.h"

namespace records {

namespace {

constexpr int kAnswered = 0;
constexpr int kNoAnswer = 1;
constexpr int kUsage = 2;

// The columns a person reads first; csv and json give them all.
const std::vector<std::string> kTextColumns = {"start",       "station", "port",        "chip",
                                               "board",       "build",   "imageSha256", "outcome",
                                               "outcomeText", "seconds"};

void Print(const Table& table, const Question& question, const ToolOptions& options) {
  if (options.format == ToolFormat::Csv) {
    std::cout << CsvText(table);
  } else if (options.format == ToolFormat::Json) {
    std::cout << JsonLines(table, question.kinds);
  } else if (options.command == ToolCommand::List) {
    Table shown = table;
    // The checksum's first 16 digits tell images apart on a screen; --sha takes them back.
    for (size_t i = 0; i < shown.headings.size(); ++i) {
      if (shown.headings[i] != "imageSha256") continue;
      for (auto& row : shown.rows) row[i] = row[i].substr(0, 16);
    }
    std::cout << AlignedText(shown, kTextColumns);
  } else {
    std::cout << AlignedText(table);
  }
}

int Send(const ToolOptions& options, const std::string& path) {
  std::string error;
  auto recorder = Recorder::Open({path, options.serverConnection}, error);
  if (!recorder) {
    std::cerr << "kestrel-records: " << error << "\n";
    return kNoAnswer;
  }
  const bool all = recorder->Finish(std::chrono::seconds(options.waitSeconds));
  const OutboxState state = recorder->ServerState();
  std::cout << "sent " << state.sent << ", waiting " << std::max<int64_t>(state.waiting, 0) << "\n";
  if (!all && !state.lastError.empty()) std::cerr << "kestrel-records: " << state.lastError << "\n";
  return all ? kAnswered : kNoAnswer;
}

int Ask(const ToolOptions& options, const std::string& path) {
  const bool server = !options.serverConnection.empty();
  const Dialect dialect = server ? Dialect::Server : Dialect::Local;
  const Question question = options.command == ToolCommand::Yield
                                ? YieldQuestion(options.filter, dialect)
                                : ListQuestion(options.filter, dialect);
  Table answer;
  std::string error;
  bool answered = false;
  if (server) {
    ServerLink link(options.serverConnection, nullptr);
    answered = link.Ask(question.sql, question.parameters, answer, error);
  } else if (!std::filesystem::exists(path)) {
    error = "no records database at " + path;
  } else if (auto store = LocalStore::Open(path, error)) {
    answered = store->Ask(question.sql, question.parameters, answer, error);
  }
  if (!answered) {
    std::cerr << "kestrel-records: " << error << "\n";
    return kNoAnswer;
  }
  Print(answer, question, options);
  return kAnswered;
}

int Main(int argc, char** argv) {
  ToolOptions options;
  std::string error;
  if (!ParseToolOptions({argv + 1, argv + argc}, Now(), options, error)) {
    std::cerr << "kestrel-records: " << error << " (--help tells the options)\n";
    return kUsage;
  }
  if (options.help) {
    std::cout << kToolHelp;
    return kAnswered;
  }
  if (!options.serverConnection.empty()) {
    if (std::string refusal = CheckConnectionText(options.serverConnection); !refusal.empty()) {
      std::cerr << "kestrel-records: " << refusal << "\n";
      return kUsage;
    }
  }
  const std::string path =
      options.databasePath.empty() ? DefaultDatabasePath() : options.databasePath;
  if (path.empty() && (options.serverConnection.empty() || options.command == ToolCommand::Send)) {
    std::cerr << "kestrel-records: no folder for the records database: give --db FILE\n";
    return kNoAnswer;
  }
  return options.command == ToolCommand::Send ? Send(options, path) : Ask(options, path);
}

}  // namespace

}  // namespace records

int main(int argc, char** argv) {
  return records::Main(argc, argv);
}
