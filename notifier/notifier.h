// The UDP notifier: with the command-line switch "\P" the Updater and Upgrade windows hold UDP port
// 3004 for the whole run and hand it every outcome that ShowStatus shows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr uint16_t NotifierPort = 3004;

// The outcome record: outcome widened to 32 bits, a zero word and the word 4, each big-endian.
using OutcomeRecord = std::array<uint8_t, 12>;
OutcomeRecord MakeOutcomeRecord(uint8_t outcome);

// The UDP listener. Activate binds the port on the default local address and starts one thread
// that reads and discards every datagram; a port in use throws std::runtime_error with the text
// "Could not bind socket. Address and port are already in use.".
class UdpDataHandler {
 public:
  explicit UdpDataHandler(uint16_t port);
  ~UdpDataHandler();
  UdpDataHandler(const UdpDataHandler&) = delete;
  UdpDataHandler& operator=(const UdpDataHandler&) = delete;

  void Activate();
  // Prepares the outcome record; nothing is sent, there is no peer to send it to.
  void NotifyOutcome(uint8_t outcome);

  uint8_t state = 0;
  const uint16_t defaultPort;
  bool active = false;
  OutcomeRecord record{};

 private:
  // The bound socket and the thread that empties it, kept by the platform's file.
  struct Listener;
  std::unique_ptr<Listener> listener;
};

// The program's command line, kept by start-up for StartNotifierIfRequested.
void SetNotifierCommandLine(int argc, const char* const* argv);
// A first argument of "\P" in either case creates and activates the notifier and routes every
// ShowStatus outcome to it; any other command line opens no socket.
void StartNotifierIfRequested();
// The process-wide notifier, null unless started.
UdpDataHandler* Notifier();
// No notifier, no command line: the state at program start.
void ResetNotifier();
