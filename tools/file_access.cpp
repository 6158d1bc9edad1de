// kestrel-image's files, the same on every platform over the system's file primitives: the size
// limit of an input and the output replaced through a fresh temporary file beside it.
#include "tools/file_access.h"

#include <cstdio>
#include <random>

#include "tools/file_access_system.h"
#include "tools/input_error.h"

namespace {

// Far above any image: the largest program memory (16 MiB of HEX bytes of the 16-bit family)
// takes about 44 MiB as HEX text.
constexpr long long LargestInput = 64 << 20;
constexpr const char* TooLarge = "larger than 64 MiB, more than any image can be";

constexpr int TemporaryNameTries = 100;
constexpr size_t ChunkBytes = 1 << 16;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() { SystemCloseFile(fd); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  const int fd;
};

// Refuses an existing output that is not a regular file (replacing a device or a folder is never
// meant) or that is one of the inputs.
void CheckOutputTarget(const std::string& output, const std::vector<std::string>& inputs) {
  const OutputTarget target = SystemLookAtOutput(output, inputs);
  if (!target.notRegular.empty()) CannotWrite(output, target.notRegular);
  if (target.sameAs) CannotWrite(output, "it is the input " + *target.sameAs);
}

// Creates a fresh temporary file beside the output, so the move stays within one file system. The
// exclusive create never opens whatever already lies at the name, and the random name keeps
// anybody from planting a file there in advance. Returns why it could not, else empty.
std::string CreateTemporary(const std::string& output, std::string& temporary, int& fd) {
  std::random_device random;
  std::string reason;
  bool exists = true;
  for (int tries = 0; tries < TemporaryNameTries && exists; ++tries) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x.tmp", random(), random());
    temporary = output + suffix;
    reason = SystemCreateExclusive(temporary, fd, exists);
  }
  return reason;
}

}  // namespace

std::string ReadInputFile(const std::string& path, const std::string& namedAt) {
  int fd = -1;
  if (const std::string reason = SystemOpenInput(path, fd); !reason.empty()) {
    CannotRead(path, namedAt, reason);
  }
  const Descriptor file(fd);
  // Checked before any read: a FIFO, a console or a pipe would wait for input.
  long long size = 0;
  if (const std::string reason = SystemInputSize(file.fd, size); !reason.empty()) {
    CannotRead(path, namedAt, reason);
  }
  if (size > LargestInput) CannotRead(path, namedAt, TooLarge);

  // The limit holds while reading too: a file may grow, and some report no size at all.
  std::string content;
  char buffer[ChunkBytes];
  for (;;) {
    size_t got = 0;
    if (const std::string reason = SystemReadChunk(file.fd, buffer, sizeof buffer, got);
        !reason.empty()) {
      CannotRead(path, namedAt, reason);
    }
    if (got == 0) return content;
    content.append(buffer, got);
    if (content.size() > static_cast<size_t>(LargestInput)) CannotRead(path, namedAt, TooLarge);
  }
}

void ReplaceOutput(const std::string& output, const std::string& content,
                   const std::vector<std::string>& inputs) {
  CheckOutputTarget(output, inputs);
  std::string temporary;
  int fd = -1;
  if (const std::string reason = CreateTemporary(output, temporary, fd); !reason.empty()) {
    CannotWrite(output, reason);
  }
  std::string reason = SystemWriteAndClose(fd, content);
  if (reason.empty()) reason = SystemMoveOver(temporary, output);
  if (!reason.empty()) {
    SystemRemoveFile(temporary);
    CannotWrite(output, reason);
  }
}
