// The record file on Windows: a handle opened for appending data only puts every write at the end
// of the file as one piece, and the sharing flags let other programs append at the same time.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "cli/record_file.h"
#include "platform/system_error.h"

namespace {

struct RecordFileState {
  HANDLE file = INVALID_HANDLE_VALUE;
};

RecordFileState state;

}  // namespace

std::string OpenRecordFile(const std::string& path) {
  CloseRecordFile();
  state.file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (state.file == INVALID_HANDLE_VALUE) {
    return "cannot write the record file " + path + ": " + SystemErrorText(GetLastError());
  }
  return "";
}

bool AppendRecordLine(const std::string& line) {
  if (state.file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  return WriteFile(state.file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
         written == line.size();
}

void CloseRecordFile() {
  if (state.file != INVALID_HANDLE_VALUE) CloseHandle(state.file);
  state.file = INVALID_HANDLE_VALUE;
}

std::string HostName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size)) return "";
  return std::string(name, size);
}
