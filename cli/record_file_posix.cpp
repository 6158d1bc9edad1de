// The record file on POSIX systems: O_APPEND puts every write at the end of the file as one piece.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "cli/record_file.h"

namespace {

struct RecordFileState {
  int fd = -1;
};

RecordFileState state;

}  // namespace

std::string OpenRecordFile(const std::string& path) {
  CloseRecordFile();
  state.fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (state.fd < 0) return "cannot write the record file " + path + ": " + strerror(errno);
  return "";
}

bool AppendRecordLine(const std::string& line) {
  if (state.fd < 0) return false;
  ssize_t written = -1;
  do {
    written = write(state.fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(line.size());
}

void CloseRecordFile() {
  if (state.fd >= 0) close(state.fd);
  state.fd = -1;
}

std::string HostName() {
  char name[256] = "";
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}
