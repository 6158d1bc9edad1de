// The fuzz targets' property check and their private file folder.
#include "fuzz/fuzz_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

void FuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, condition);
  std::abort();
}

namespace {

// Kept for the whole run, so that the folder can still be removed after static destructors ran.
const std::string* folderPath = nullptr;

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(*folderPath, ignored);
}

}  // namespace

const std::string& FuzzFolder() {
  if (folderPath == nullptr) {
    std::string name = (std::filesystem::temp_directory_path() / "kestrel-fuzz-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
      std::perror("kestrel fuzz: cannot make a temporary folder");
      std::exit(1);
    }
    folderPath = new std::string(name);
    std::atexit(RemoveFolder);
  }
  return *folderPath;
}

std::string WriteFuzzFile(const std::string& relativePath, const uint8_t* data, size_t size) {
  const std::filesystem::path path = std::filesystem::path(FuzzFolder()) / relativePath;
  std::filesystem::create_directories(path.parent_path());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool written = fd >= 0;
  for (size_t done = 0; written && done < size;) {
    const ssize_t count = write(fd, data + done, size - done);
    written = count > 0;
    if (written) done += static_cast<size_t>(count);
  }
  if (fd >= 0) close(fd);
  if (!written) {
    std::perror(("kestrel fuzz: cannot write " + path.string()).c_str());
    std::exit(1);
  }
  return path.string();
}
