// Parsing kestrel-records' arguments, and its help.
#include "records/tool_options.h"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>

namespace records {

const char* const kToolHelp =
    "Usage: kestrel-records [list|yield|send] [options]\n"
    "Asks the records of update attempts: those of this machine's local database, or with\n"
    "--db-server those that every station sent to the shared PostgreSQL server.\n"
    "\n"
    "Commands:\n"
    "  list             the attempts that pass the filters, oldest first (the default)\n"
    "  yield            per UTC day and station: attempts, written, failed, yield in percent\n"
    "  send             send the local rows the server has not confirmed yet (--db-server)\n"
    "\n"
    "Where:\n"
    "  --db FILE        the local database (default: $XDG_DATA_HOME/kestrel/records.db, else\n"
    "                   ~/.local/share/kestrel/records.db)\n"
    "  --db-server URL  a PostgreSQL connection string (\"host=db1 dbname=line user=kestrel\" or\n"
    "                   \"postgresql://kestrel@db1/line\"); the password comes from PGPASSWORD or\n"
    "                   a password file (PGPASSFILE, else ~/.pgpass), never from the command line\n"
    "\n"
    "Filters (all must hold):\n"
    "  --from TIME      attempts started at or after TIME (UTC: 2026-03-01,\n"
    "                   2026-03-01T08:15:02Z or 2026-03-01T08:15:02.123Z)\n"
    "  --to TIME        attempts started before TIME\n"
    "  --today          attempts started since today's midnight, UTC\n"
    "  --build TEXT     the build's identity, as recorded\n"
    "  --sha HEX        the image's SHA-256, or its first digits\n"
    "  --outcome WHAT   ok (written), failed, or an outcome code (-3)\n"
    "  --station NAME   --port NAME\n"
    "  --limit N        at most N attempts (list)\n"
    "\n"
    "Output:\n"
    "  --format F       text (aligned columns, the default), csv (every column, RFC 4180) or\n"
    "                   json (every column, one object per line)\n"
    "  --wait SECONDS   send: how long to wait for the server (default 30)\n"
    "  --help           this text\n"
    "\n"
    "Exit status: 0 answered (send: every row confirmed), 1 the database or the server could\n"
    "not answer (send: rows still wait), 2 a usage error.\n";

namespace {

bool ReadNumber(const std::string& text, int64_t& number) {
  if (text.empty()) return false;
  char* end = nullptr;
  number = std::strtoll(text.c_str(), &end, 10);
  return *end == '\0';
}

bool IsHex(const std::string& text) {
  return !text.empty() && text.size() <= 64 &&
         text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool ParseToolOptions(const std::vector<std::string>& arguments, Instant today,
                      ToolOptions& options, std::string& error) {
  Filter& f = options.filter;
  const auto time = [&](std::optional<Instant>& when) {
    return [&](const std::string& text) {
      Instant read{};
      if (!ParseUtc(text, read)) return false;
      when = read;
      return true;
    };
  };
  const auto text = [](std::string& field) {
    return [&](const std::string& value) {
      field = value;
      return !value.empty();
    };
  };
  // Options with a value: what each does with it, false when it does not read.
  const std::map<std::string, std::function<bool(const std::string&)>> valued = {
      {"--db", text(options.databasePath)},
      {"--db-server", text(options.serverConnection)},
      {"--from", time(f.from)},
      {"--to", time(f.to)},
      {"--build", text(f.build)},
      {"--station", text(f.station)},
      {"--port", text(f.port)},
      {"--sha",
       [&](const std::string& v) {
         f.imageSha256 = Lower(v);
         return IsHex(v);
       }},
      {"--outcome",
       [&](const std::string& v) {
         if (v == "ok") f.outcome = OutcomeFilter::Written;
         if (v == "failed") f.outcome = OutcomeFilter::Failed;
         if (v == "ok" || v == "failed") return true;
         f.outcome = OutcomeFilter::Code;
         return ReadNumber(v, f.outcomeCode);
       }},
      {"--limit", [&](const std::string& v) { return ReadNumber(v, f.limit) && f.limit > 0; }},
      {"--wait",
       [&](const std::string& v) {
         int64_t seconds = 0;
         if (!ReadNumber(v, seconds) || seconds < 0 || seconds > 3600) return false;
         options.waitSeconds = int(seconds);
         return true;
       }},
      {"--format",
       [&](const std::string& v) {
         const std::map<std::string, ToolFormat> formats = {
             {"text", ToolFormat::Text}, {"csv", ToolFormat::Csv}, {"json", ToolFormat::Json}};
         if (!formats.count(v)) return false;
         options.format = formats.at(v);
         return true;
       }},
  };
  const std::map<std::string, ToolCommand> commands = {
      {"list", ToolCommand::List}, {"yield", ToolCommand::Yield}, {"send", ToolCommand::Send}};
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--today") {
      f.from = std::chrono::floor<std::chrono::days>(today);
    } else if (i == 0 && commands.count(argument)) {
      options.command = commands.at(argument);
    } else if (valued.count(argument)) {
      if (i + 1 >= arguments.size()) {
        error = argument + " needs a value";
        return false;
      }
      if (!valued.at(argument)(arguments[++i])) {
        error = "bad value for " + argument + ": \"" + arguments[i] + "\"";
        return false;
      }
    } else {
      error = "unknown argument \"" + argument + "\"";
      return false;
    }
  }
  if (options.command == ToolCommand::Send && options.serverConnection.empty()) {
    error = "send needs --db-server";
    return false;
  }
  return true;
}

}  // namespace records
