// kestrel-image's file access on POSIX: non-blocking opens checked with fstat before any read, and
// an exclusive temporary output under a name nobody can plant anything at in advance.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "tools/file_access.h"
#include "tools/input_error.h"

namespace {

// Far above any image: the largest program memory (16 MiB of HEX bytes of the 16-bit family)
// takes about 44 MiB as HEX text.
constexpr off_t LargestInput = 64 << 20;
constexpr const char* TooLarge = "larger than 64 MiB, more than any image can be";

constexpr int TemporaryNameTries = 100;

struct FileKind {
  mode_t type;
  const char* name;
};

constexpr FileKind FileKinds[] = {
    {S_IFDIR, "a folder"},       {S_IFIFO, "a FIFO"},    {S_IFCHR, "a character device"},
    {S_IFBLK, "a block device"}, {S_IFSOCK, "a socket"},
};

// Empty for a regular file, else why the file is not one.
std::string NotRegular(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return "";
  for (const FileKind& kind : FileKinds) {
    if ((status.st_mode & S_IFMT) == kind.type) {
      return std::string("not a regular file (") + kind.name + ")";
    }
  }
  return "not a regular file";
}

std::string SystemReason(int error) {
  return std::strerror(error);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  const int fd;
};

// Refuses an existing output that is not a regular file (replacing a device node or a folder is
// never meant) or that is one of the inputs, compared by device and inode.
void CheckOutputTarget(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat target;
  if (stat(output.c_str(), &target) != 0) return;  // nothing there yet, or the create says why
  if (const std::string kind = NotRegular(target); !kind.empty()) CannotWrite(output, kind);
  for (const std::string& input : inputs) {
    struct stat status;
    if (stat(input.c_str(), &status) == 0 && status.st_dev == target.st_dev &&
        status.st_ino == target.st_ino) {
      CannotWrite(output, "it is the input " + input);
    }
  }
}

// Creates a fresh temporary file beside the output, so the rename stays within one file system.
// O_EXCL with O_NOFOLLOW never opens whatever already lies at the name, and the random name keeps
// anybody from planting a file there in advance. Returns the descriptor, or -1 with errno set.
int CreateTemporary(const std::string& output, std::string& temporary) {
  std::random_device random;
  for (int tries = 0; tries < TemporaryNameTries; ++tries) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x.tmp", random(), random());
    temporary = output + suffix;
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes every byte and closes the file; returns 0 or the errno of the first failure, since a
// full disk may show only at close.
int WriteAndClose(int fd, const std::string& content) {
  int error = 0;
  for (size_t done = 0; done < content.size() && !error;) {
    const ssize_t written = write(fd, content.data() + done, content.size() - done);
    if (written >= 0) {
      done += static_cast<size_t>(written);
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  if (close(fd) != 0 && !error) error = errno;
  return error;
}

}  // namespace

std::string ReadInputFile(const std::string& path, const std::string& namedAt) {
  // Non-blocking, so that opening a FIFO returns at once and fstat refuses it.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd < 0) CannotRead(path, namedAt, SystemReason(errno));
  struct stat status;
  if (fstat(file.fd, &status) != 0) CannotRead(path, namedAt, SystemReason(errno));
  if (const std::string kind = NotRegular(status); !kind.empty()) CannotRead(path, namedAt, kind);
  if (status.st_size > LargestInput) CannotRead(path, namedAt, TooLarge);

  // The limit holds while reading too: a file may grow, and some report no size at all.
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(file.fd, buffer, sizeof buffer);
    if (got == 0) return content;
    if (got < 0) {
      if (errno == EINTR) continue;
      CannotRead(path, namedAt, SystemReason(errno));
    }
    content.append(buffer, static_cast<size_t>(got));
    if (content.size() > static_cast<size_t>(LargestInput)) CannotRead(path, namedAt, TooLarge);
  }
}

void ReplaceOutput(const std::string& output, const std::string& content,
                   const std::vector<std::string>& inputs) {
  CheckOutputTarget(output, inputs);
  std::string temporary;
  const int fd = CreateTemporary(output, temporary);
  if (fd < 0) CannotWrite(output, SystemReason(errno));
  int error = WriteAndClose(fd, content);
  if (!error && rename(temporary.c_str(), output.c_str()) != 0) error = errno;
  if (error) {
    unlink(temporary.c_str());
    CannotWrite(output, SystemReason(error));
  }
}
