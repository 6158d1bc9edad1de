// kestrel-image's file access on Windows: every file opened in binary mode, so that the tool reads
// and writes the same bytes as on POSIX, and the kind and identity of a file taken from its handle.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

#include "tools/file_access.h"
#include "tools/input_error.h"

namespace {

// Far above any image: the largest program memory (16 MiB of HEX bytes of the 16-bit family)
// takes about 44 MiB as HEX text.
constexpr long long LargestInput = 64 << 20;
constexpr const char* TooLarge = "larger than 64 MiB, more than any image can be";

constexpr int TemporaryNameTries = 100;
constexpr unsigned ChunkBytes = 1 << 16;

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

// The system's text for a Windows error code, without the full stop and line end that close it.
std::string WindowsReason(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
  LocalFree(text);
  while (!reason.empty() &&
         (std::isspace(static_cast<unsigned char>(reason.back())) || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) _close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  HANDLE Handle() const { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

  const int fd;
};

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

// Refuses an existing output that is not a regular file (replacing a device or a folder is never
// meant) or that is one of the inputs, compared by volume and file index.
void CheckOutputTarget(const std::string& output, const std::vector<std::string>& inputs) {
  const Look target(output);
  if (!target.Found()) return;  // nothing there yet, or the create says why
  if (const std::string kind = NotRegular(target.handle); !kind.empty()) CannotWrite(output, kind);
  const std::optional<FileIdentity> identity = IdentityOf(target);
  if (!identity) return;
  for (const std::string& input : inputs) {
    if (IdentityOf(Look(input)) == identity) CannotWrite(output, "it is the input " + input);
  }
}

// Creates a fresh temporary file beside the output, so the move stays within one volume. An
// exclusive create never opens whatever already lies at the name, and the random name keeps
// anybody from planting a file there in advance. Returns the descriptor, or -1 with errno set.
int CreateTemporary(const std::string& output, std::string& temporary) {
  std::random_device random;
  for (int tries = 0; tries < TemporaryNameTries; ++tries) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x.tmp", random(), random());
    temporary = output + suffix;
    const int fd =
        _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
              _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes every byte and closes the file; returns 0 or the errno of the first failure, since a
// full disk may show only at close.
int WriteAndClose(int fd, const std::string& content) {
  int error = 0;
  for (size_t done = 0; done < content.size() && !error;) {
    const unsigned chunk =
        static_cast<unsigned>(std::min<size_t>(content.size() - done, ChunkBytes));
    const int written = _write(fd, content.data() + done, chunk);
    if (written < 0) {
      error = errno;
    } else {
      done += static_cast<size_t>(written);
    }
  }
  if (_close(fd) != 0 && !error) error = errno;
  return error;
}

}  // namespace

std::string ReadInputFile(const std::string& path, const std::string& namedAt) {
  const Descriptor file(_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  if (file.fd < 0) {
    // The runtime cannot open a folder and says only that access is denied.
    const int error = errno;
    CannotRead(path, namedAt, IsFolder(path) ? Folder : SystemReason(error));
  }
  // Checked on the open handle before any read: a console or a pipe would wait for input.
  if (const std::string kind = NotRegular(file.Handle()); !kind.empty()) {
    CannotRead(path, namedAt, kind);
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Handle(), &size))
    CannotRead(path, namedAt, WindowsReason(GetLastError()));
  if (size.QuadPart > LargestInput) CannotRead(path, namedAt, TooLarge);

  // The limit holds while reading too: a file may grow.
  std::string content;
  char buffer[ChunkBytes];
  for (;;) {
    const int got = _read(file.fd, buffer, sizeof buffer);
    if (got == 0) return content;
    if (got < 0) CannotRead(path, namedAt, SystemReason(errno));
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
  if (const int error = WriteAndClose(fd, content); error != 0) {
    _unlink(temporary.c_str());
    CannotWrite(output, SystemReason(error));
  }
  // Replaces a link at the output, not what it names, as rename does on POSIX.
  if (!MoveFileExA(temporary.c_str(), output.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    _unlink(temporary.c_str());
    CannotWrite(output, WindowsReason(error));
  }
}
