// The operating system's side of kestrel-image's file access: opening, reading, creating, moving
// and removing files, one file per platform. Each returns why it failed as text, empty when done.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Opens a file for reading, without waiting on a FIFO or a console.
std::string SystemOpenInput(const std::string& path, int& fd);
// Why the open file is not a regular one, else its size.
std::string SystemInputSize(int fd, long long& size);
// Reads at most capacity bytes; got is 0 at the end of the file.
std::string SystemReadChunk(int fd, char* buffer, size_t capacity, size_t& got);
void SystemCloseFile(int fd);

// An existing output as found before it is replaced.
struct OutputTarget {
  std::string notRegular;               // why it is not a regular file, else empty
  const std::string* sameAs = nullptr;  // the first input that is the same file however spelt
};

// Nothing to report when no file is there yet: the create then says what is wrong.
OutputTarget SystemLookAtOutput(const std::string& output, const std::vector<std::string>& inputs);
// Creates path for writing, never opening whatever already lies there; exists tells that something
// did.
std::string SystemCreateExclusive(const std::string& path, int& fd, bool& exists);
// Writes every byte and closes the file; the reason is the first failure, since a full disk may
// show only at close.
std::string SystemWriteAndClose(int fd, const std::string& content);
// Puts the file at from in place of to, replacing a link at to, not what it names.
std::string SystemMoveOver(const std::string& from, const std::string& to);
void SystemRemoveFile(const std::string& path);
