// The records tests' private server, set up by scripts/private-postgres.
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "records/server_link.h"

namespace records {

std::string ServerConnection() {
  std::ifstream file(std::string(KESTREL_POSTGRES_FOLDER) + "/conninfo");
  std::string connection;
  if (!std::getline(file, connection)) return "";
  setenv("PGPASSFILE", (std::string(KESTREL_POSTGRES_FOLDER) + "/pgpass").c_str(), 1);
  return connection;
}

std::string FreshSchemaConnection(const std::string& name) {
  const std::string base = ServerConnection();
  AskServer(base, "DROP SCHEMA IF EXISTS " + name + " CASCADE; CREATE SCHEMA " + name);
  return base + " options='-csearch_path=" + name + "'";
}

bool RestartServer() {
  const std::string command =
      std::string(KESTREL_PRIVATE_POSTGRES) + " restart " + KESTREL_POSTGRES_FOLDER;
  return std::system(command.c_str()) == 0;
}

Table AskServer(const std::string& connection, const std::string& sql) {
  ServerLink link(connection, nullptr);
  Table answer;
  std::string error;
  EXPECT_TRUE(link.Ask(sql, {}, answer, error)) << error << "\n" << sql;
  return answer;
}

}  // namespace records
