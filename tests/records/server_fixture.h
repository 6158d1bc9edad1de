// The private PostgreSQL server of the records tests (started and stopped by CTest around them):
// its connection string, each test's own schema on it, and a restart.
#pragma once

#include <string>

#include "records/result.h"

namespace records {

// The server's connection string, empty when no server runs (PostgreSQL not installed); sets
// PGPASSFILE for this process and the programs it starts.
std::string ServerConnection();
// A fresh schema on the server, and the connection string whose tables live in it.
std::string FreshSchemaConnection(const std::string& name);
// An immediate shutdown of the server, as a crash, and a start; false when it failed.
bool RestartServer();
// A question to the server in the given connection; the test fails when it is not answered.
Table AskServer(const std::string& connection, const std::string& sql);

}  // namespace records
