// The refusing device: a pseudo-terminal master served from the headless message hook.
#include "tests/ui/refusing_device.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "forms/headless/headless.h"

RefusingDevice::RefusingDevice(const std::string& portFolder, bool silent) : silent(silent) {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
  path = ptsname(master);
  std::filesystem::create_symlink(path, std::filesystem::path(portFolder) / "com1");
  hook = AddMessageHook([this] { Answer(); });
}

RefusingDevice::~RefusingDevice() {
  RemoveMessageHook(hook);
  if (master >= 0) close(master);
}

void RefusingDevice::Answer() {
  uint8_t bytes[256];
  ssize_t count;
  while ((count = read(master, bytes, sizeof bytes)) > 0) {
    received += static_cast<int>(count);
    if (silent) continue;
    for (ssize_t i = 0; i < count; ++i) {
      const uint8_t refusal = 'N';
      if (write(master, &refusal, 1) != 1) return;
    }
  }
}
