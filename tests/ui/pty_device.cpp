// Pseudo-terminal devices served from the headless message hook or a thread of their own.
#include "tests/ui/pty_device.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "forms/headless/headless.h"

PtyDevice::PtyDevice(const std::string& portFolder) {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
  path = ptsname(master);
  std::filesystem::create_symlink(path, std::filesystem::path(portFolder) / "com1");
  hook = AddMessageHook([this] { Serve(); });
}

PtyDevice::~PtyDevice() {
  RemoveMessageHook(hook);
  serving = false;
  if (server.joinable()) server.join();
  if (master >= 0) close(master);
}

void PtyDevice::ServeFromThread() {
  RemoveMessageHook(hook);
  serving = true;
  server = std::thread([this] {
    while (serving) {
      pollfd input{master, POLLIN, 0};
      if (poll(&input, 1, 1) > 0) Serve();
    }
  });
}

void PtyDevice::Serve() {
  std::vector<uint8_t> bytes;
  uint8_t buffer[512];
  ssize_t count;
  while ((count = read(master, buffer, sizeof buffer)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + count);
  if (bytes.empty()) return;
  received += static_cast<int>(bytes.size());
  const std::vector<uint8_t> answer = Answer(bytes);
  if (answer.empty()) return;
  // An answer that cannot be sent shows in the outcome of the update under test.
  [[maybe_unused]] const ssize_t sent = write(master, answer.data(), answer.size());
}

namespace {

constexpr uint8_t Ack = 0x4B;
constexpr uint8_t WakeBytes[] = {0xC2, 0xC5, 0xC6};

bool LoneWakeByte(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != 1) return false;
  for (uint8_t wake : WakeBytes) {
    if (bytes[0] == wake) return true;
  }
  return false;
}

}  // namespace

AcknowledgingDevice::AcknowledgingDevice(const std::string& portFolder,
                                         std::vector<uint8_t> chipCodes)
    : PtyDevice(portFolder), chipCodes(std::move(chipCodes)) {}

std::vector<uint8_t> AcknowledgingDevice::Answer(const std::vector<uint8_t>& bytes) {
  if (LoneWakeByte(bytes)) {
    if (written) ++device;
    written = false;
    if (device >= chipCodes.size()) return {};
    return {0x56, 0x05, chipCodes[device], 0x00, 0x00, Ack};
  }
  // The programming-mode byte comes alone; a frame is longer.
  if (bytes.size() > 1) {
    ++frames;
    written = true;
  }
  return {Ack};
}
