// kestrel-image's file primitives on POSIX: non-blocking opens checked with fstat before any read,
// and exclusive creates that follow no link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/file_access_system.h"

namespace {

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

}  // namespace

std::string SystemOpenInput(const std::string& path, int& fd) {
  // Non-blocking, so that opening a FIFO returns at once and fstat refuses it.
  fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return fd < 0 ? SystemReason(errno) : "";
}

std::string SystemInputSize(int fd, long long& size) {
  struct stat status;
  if (fstat(fd, &status) != 0) return SystemReason(errno);
  size = status.st_size;
  return NotRegular(status);
}

std::string SystemReadChunk(int fd, char* buffer, size_t capacity, size_t& got) {
  for (;;) {
    const ssize_t count = read(fd, buffer, capacity);
    if (count >= 0) {
      got = static_cast<size_t>(count);
      return "";
    }
    if (errno != EINTR) return SystemReason(errno);
  }
}

void SystemCloseFile(int fd) {
  close(fd);
}

// Compared by device and inode.
OutputTarget SystemLookAtOutput(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat target;
  if (stat(output.c_str(), &target) != 0) return {};
  if (std::string kind = NotRegular(target); !kind.empty()) return {kind};
  for (const std::string& input : inputs) {
    struct stat status;
    if (stat(input.c_str(), &status) == 0 && status.st_dev == target.st_dev &&
        status.st_ino == target.st_ino) {
      return {"", &input};
    }
  }
  return {};
}

// O_EXCL with O_NOFOLLOW.
std::string SystemCreateExclusive(const std::string& path, int& fd, bool& exists) {
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  const int error = errno;
  exists = fd < 0 && error == EEXIST;
  return fd < 0 ? SystemReason(error) : "";
}

std::string SystemWriteAndClose(int fd, const std::string& content) {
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
  return error ? SystemReason(error) : "";
}

std::string SystemMoveOver(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) != 0 ? SystemReason(errno) : "";
}

void SystemRemoveFile(const std::string& path) {
  unlink(path.c_str());
}
