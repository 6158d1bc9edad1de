// The process-wide notifier, its start by the command-line switch, the outcome record and the
// listener's socket errors.
#include "notifier/notifier.h"

#include <memory>

#include "notifier/udp_socket_error.h"
#include "ui/status.h"

namespace {

struct NotifierState {
  std::vector<std::string> commandLine;
  std::unique_ptr<UdpDataHandler> handler;
};

NotifierState& State() {
  static NotifierState state;
  return state;
}

void PassOutcome(uint8_t outcome) {
  if (UdpDataHandler* handler = Notifier()) handler->NotifyOutcome(outcome);
}

void PutBigEndian(OutcomeRecord& record, size_t at, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) record[at++] = static_cast<uint8_t>(word >> shift);
}

}  // namespace

OutcomeRecord MakeOutcomeRecord(uint8_t outcome) {
  OutcomeRecord record{};
  PutBigEndian(record, 0, outcome);
  PutBigEndian(record, 4, 0);
  PutBigEndian(record, 8, 4);
  return record;
}

std::runtime_error UdpSocketError(bool portInUse, int code, const std::string& systemText) {
  if (portInUse) {
    return std::runtime_error("Could not bind socket. Address and port are already in use.");
  }
  return std::runtime_error("Socket Error # " + std::to_string(code) + "\n" + systemText);
}

void UdpDataHandler::NotifyOutcome(uint8_t outcome) {
  record = MakeOutcomeRecord(outcome);
}

void SetNotifierCommandLine(int argc, const char* const* argv) {
  State().commandLine.assign(argv, argv + (argc > 0 ? argc : 0));
}

void StartNotifierIfRequested() {
  const std::vector<std::string>& args = State().commandLine;
  // The whole argument must be the switch: "\p" starts it too, "\Px" does not.
  if (args.size() < 2 || (args[1] != "\\P" && args[1] != "\\p")) return;
  State().handler = std::make_unique<UdpDataHandler>(NotifierPort);
  SetOutcomeHook(PassOutcome);
  State().handler->Activate();
}

UdpDataHandler* Notifier() {
  return State().handler.get();
}

void ResetNotifier() {
  if (State().handler) SetOutcomeHook(nullptr);
  State().handler.reset();
  State().commandLine.clear();
}
