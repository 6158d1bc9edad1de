// The link to the shared PostgreSQL server: connecting (and making or bringing forward its
// table), sending attempts so that each is stored once, and asking it the records' questions.
// Every wait is in slices that look at the stop check, so a slow or silent server holds nobody.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "records/attempt.h"
#include "records/result.h"

struct pg_conn;

namespace records {

// Why a connection string may not be used (it is malformed, or holds a password, which belongs in
// PGPASSWORD or a password file); empty when it may.
std::string CheckConnectionText(const std::string& connection);

class ServerLink {
 public:
  // True when the caller wants the link to give up what it waits for.
  using StopCheck = std::function<bool()>;
  ServerLink(std::string connection, StopCheck stop,
             std::chrono::seconds patience = std::chrono::seconds(30));
  ~ServerLink();
  ServerLink(const ServerLink&) = delete;
  ServerLink& operator=(const ServerLink&) = delete;

  // Connects when not connected, and makes the table or adds the columns it lacks.
  bool Connect(std::string& error);
  bool connected() const { return connection_ != nullptr; }
  void Disconnect();

  // Stores the attempts, each once however often it is sent; true only when the server
  // confirmed the whole batch. Any failure drops the connection: the next call connects anew.
  bool Send(const std::vector<Attempt>& attempts, std::string& error);
  // A question in SQL with positional parameters, as text.
  bool Ask(const std::string& sql, const std::vector<std::string>& parameters, Table& answer,
           std::string& error);

 private:
  bool Wait(bool forWriting, std::chrono::steady_clock::time_point deadline, std::string& error);
  bool Run(const std::string& sql, const std::vector<std::string>& parameters, Table* answer,
           std::string& error);
  bool PrepareTable(std::string& error);

  std::string text_;
  StopCheck stop_;
  std::chrono::seconds patience_;
  pg_conn* connection_ = nullptr;
};

}  // namespace records
