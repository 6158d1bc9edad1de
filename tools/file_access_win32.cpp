// kestrel-image's file primitives on Windows: every file opened in binary mode, so that the tool
// reads and writes the same bytes as on POSIX, and the kind and identity of a file taken from its
// handle.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/system_error.h"
#include "tools/file_access_system.h"

namespace {

constexpr unsigned WriteChunkBytes = 1 << 16;

struct FileKind {
  DWORD type;
  const char* name;
};

constexpr FileKind FileKinds[] = {
    {FILE_TYPE_CHAR, "a character device"},  // a console, a serial port, NUL
    {FILE_TYPE_PIPE, "a pipe"},
};

constexpr const char* Folder = "not a regular file (a folder)";

// Empty for a regular file, else why the file behind the handle is not one.
std::string NotRegular(HANDLE file) {
  const DWORD type = GetFileType(file);
  for (const FileKind& kind : FileKinds) {
    if (type == kind.type) return std::string("not a regular file (") + kind.name + ")";
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)) {
    return "not a regular file";
  }
  return information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? Folder : "";
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The C runtime's text for its errno values, as on POSIX ("No such file or directory").
std::string SystemReason(int error) {
  return std::strerror(error);
}

// The system's text for a Windows error code, without the full stop that closes it.
std::string WindowsReason(DWORD error) {
  std::string reason = SystemErrorText(error);
  while (!reason.empty() && reason.back() == '.') reason.pop_back();
  return reason;
}

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A file opened only to look at it: no access asked, so neither a file in use nor a folder keeps
// it shut, and a link leads to what it names.
class Look {
 public:
  explicit Look(const std::string& path)
      : handle(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
  ~Look() {
    if (Found()) CloseHandle(handle);
  }
  Look(const Look&) = delete;
  Look& operator=(const Look&) = delete;

  bool Found() const { return handle != INVALID_HANDLE_VALUE; }

  const HANDLE handle;
};

// One file however its path is spelt, through links and hard links alike.
struct FileIdentity {
  DWORD volume;
  DWORD indexHigh;
  DWORD indexLow;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const Look& file) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!file.Found() || !GetFileInformationByHandle(file.handle, &information)) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                      information.nFileIndexLow};
}

}  // namespace

std::string SystemOpenInput(const std::string& path, int& fd) {
  fd = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd >= 0) return "";
  // The runtime cannot open a folder and says only that access is denied.
  const int error = errno;
  return IsFolder(path) ? Folder : SystemReason(error);
}

std::string SystemInputSize(int fd, long long& size) {
  if (std::string kind = NotRegular(HandleOf(fd)); !kind.empty()) return kind;
  LARGE_INTEGER length;
  if (!GetFileSizeEx(HandleOf(fd), &length)) return WindowsReason(GetLastError());
  size = length.QuadPart;
  return "";
}

std::string SystemReadChunk(int fd, char* buffer, size_t capacity, size_t& got) {
  const int count = _read(fd, buffer, static_cast<unsigned>(capacity));
  if (count < 0) return SystemReason(errno);
  got = static_cast<size_t>(count);
  return "";
}

void SystemCloseFile(int fd) {
  _close(fd);
}

// Compared by volume and file index.
OutputTarget SystemLookAtOutput(const std::string& output, const std::vector<std::string>& inputs) {
  const Look target(output);
  if (!target.Found()) return {};
  if (std::string kind = NotRegular(target.handle); !kind.empty()) return {kind};
  const std::optional<FileIdentity> identity = IdentityOf(target);
  if (!identity) return {};
  for (const std::string& input : inputs) {
    if (IdentityOf(Look(input)) == identity) return {"", &input};
  }
  return {};
}

std::string SystemCreateExclusive(const std::string& path, int& fd, bool& exists) {
  fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
             _S_IREAD | _S_IWRITE);
  const int error = errno;
  exists = fd < 0 && error == EEXIST;
  return fd < 0 ? SystemReason(error) : "";
}

std::string SystemWriteAndClose(int fd, const std::string& content) {
  int error = 0;
  for (size_t done = 0; done < content.size() && !error;) {
    const unsigned chunk =
        static_cast<unsigned>(std::min<size_t>(content.size() - done, WriteChunkBytes));
    const int written = _write(fd, content.data() + done, chunk);
    if (written < 0) {
      error = errno;
    } else {
      done += static_cast<size_t>(written);
    }
  }
  if (_close(fd) != 0 && !error) error = errno;
  return error ? SystemReason(error) : "";
}

// As rename does on POSIX.
std::string SystemMoveOver(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return "";
  return WindowsReason(GetLastError());
}

void SystemRemoveFile(const std::string& path) {
  _unlink(path.c_str());
}
