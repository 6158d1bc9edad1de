// The command line of kestrel-records: what to ask, of which database, and how to write it.
#pragma once

#include <string>
#include <vector>

#include "records/question.h"

namespace records {

enum class ToolCommand { List, Yield, Send };
enum class ToolFormat { Text, Csv, Json };

struct ToolOptions {
  ToolCommand command = ToolCommand::List;
  std::string databasePath;      // empty: the user's database
  std::string serverConnection;  // ask the server; with send, where to send
  Filter filter;
  ToolFormat format = ToolFormat::Text;
  int waitSeconds = 30;  // send: how long to wait for the server
  bool help = false;
};

// Reads the arguments after the program's name; false and why in error on a usage error.
// today is the UTC day that --today means.
bool ParseToolOptions(const std::vector<std::string>& arguments, Instant today,
                      ToolOptions& options, std::string& error);

extern const char* const kToolHelp;

}  // namespace records
