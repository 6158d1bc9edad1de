// Child processes on Windows: CreateProcessA with a quoted command line, anonymous pipes on
// standard output and error and a third one for the report, whose handle value the child is
// given. Each child runs in a process group of its own, so that Ctrl-C at the console reaches
// only this program, which hands the stop on through the child's stop channel.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "cli/child_process.h"
#include "cli/options.h"

namespace {

struct Child {
  HANDLE process = nullptr;
  DWORD id = 0;
  HANDLE output = nullptr;
  HANDLE report = nullptr;
};

// A station starts children while threads read and wait for others: the table is read and
// changed under its lock, and a child keeps its place (a deque) while others are added.
struct ChildState {
  std::mutex mutex;
  std::deque<Child> children;
};

ChildState state;

void CloseIfOpen(HANDLE& handle) {
  if (handle != nullptr) CloseHandle(handle);
  handle = nullptr;
}

// One argument as the C runtime reads it back: in quotes, with the backslashes before a quote
// doubled and the quote escaped.
std::string Quoted(const std::string& arg) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

// A pipe whose reading end stays with this program and whose writing end the child inherits.
bool MakePipe(HANDLE& reader, HANDLE& writer) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&reader, &writer, &inherit, 0)) return false;
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  return true;
}

std::string ThisProgramPath(const std::string& fallback) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return length > 0 && length < sizeof path ? std::string(path, length) : fallback;
}

long ReadFrom(HANDLE pipe, char* buffer, long size) {
  DWORD got = 0;
  if (!ReadFile(pipe, buffer, static_cast<DWORD>(size), &got, nullptr)) return 0;
  return static_cast<long>(got);
}

// The child's entry as it stands; no process for none.
Child ChildAt(int child) {
  const std::lock_guard<std::mutex> lock(state.mutex);
  if (child < 0 || child >= static_cast<int>(state.children.size())) return Child{};
  return state.children[static_cast<size_t>(child)];
}

void CloseChild(Child& child) {
  CloseIfOpen(child.output);
  CloseIfOpen(child.report);
  CloseIfOpen(child.process);
}

}  // namespace

int StartChild(const std::string& program, const std::vector<std::string>& args,
               std::string& error) {
  HANDLE outputReader = nullptr, outputWriter = nullptr;
  HANDLE reportReader = nullptr, reportWriter = nullptr;
  if (!MakePipe(outputReader, outputWriter) || !MakePipe(reportReader, reportWriter)) {
    error = "cannot make a pipe (error " + std::to_string(GetLastError()) + ")";
    for (HANDLE* h : {&outputReader, &outputWriter, &reportReader, &reportWriter}) CloseIfOpen(*h);
    return -1;
  }
  const std::string path = ThisProgramPath(program);
  std::string commandLine = Quoted(path);
  for (const std::string& arg : args) commandLine.append(1, ' ').append(Quoted(arg));
  commandLine += std::string(" ") + ReportChannelOption + " " +
                 std::to_string(reinterpret_cast<uintptr_t>(reportWriter));

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = outputWriter;
  startup.hStdError = outputWriter;
  PROCESS_INFORMATION process{};
  // Children are started one after another from one thread, and this program closes its copy of
  // the writing ends at once: no child inherits another child's pipe and keeps it open.
  const BOOL started =
      CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process);
  const DWORD failure = GetLastError();
  CloseHandle(outputWriter);
  CloseHandle(reportWriter);
  if (!started) {
    CloseHandle(outputReader);
    CloseHandle(reportReader);
    error = "cannot start " + path + " (error " + std::to_string(failure) + ")";
    return -1;
  }
  CloseHandle(process.hThread);
  const std::lock_guard<std::mutex> lock(state.mutex);
  state.children.push_back({process.hProcess, process.dwProcessId, outputReader, reportReader});
  return static_cast<int>(state.children.size()) - 1;
}

long ReadChild(int child, ChildPipe pipe, char* buffer, long size) {
  const Child c = ChildAt(child);
  if (c.process == nullptr) return 0;
  return ReadFrom(pipe == ChildPipe::Output ? c.output : c.report, buffer, size);
}

// Windows has no signals: a child that ends otherwise than by returning from main shows in its
// exit code (an exception's code such as 0xC0000005, or the code given to TerminateProcess).
ChildExit WaitChild(int child, void (*ended)(long processId)) {
  ChildExit result;
  const Child c = ChildAt(child);
  HANDLE process = c.process;
  if (process == nullptr) {
    result.text = "not started";
    return result;
  }
  DWORD code = 0;
  const DWORD waited = WaitForSingleObject(process, INFINITE);
  // The id stays the child's while this program holds its handle (until ForgetChildren).
  ended(static_cast<long>(c.id));
  if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) {
    result.text = "lost (error " + std::to_string(GetLastError()) + ")";
    return result;
  }
  result.exited = code < 256;
  result.code = static_cast<int>(code);
  char text[48];
  wsprintfA(text, result.exited ? "exit %lu" : "ended with code 0x%08lX",
            static_cast<unsigned long>(code));
  result.text = text;
  return result;
}

long ChildProcessId(int child) {
  const Child c = ChildAt(child);
  return c.process != nullptr ? static_cast<long>(c.id) : -1;
}

// The children share one stop channel: a stop of one port ends its process.
void StopChild(int child) {
  KillChild(child);
}

void KillChild(int child) {
  const Child c = ChildAt(child);
  if (c.process != nullptr) TerminateProcess(c.process, 1);
}

void ForgetChild(int child) {
  const std::lock_guard<std::mutex> lock(state.mutex);
  if (child >= 0 && child < static_cast<int>(state.children.size())) {
    CloseChild(state.children[static_cast<size_t>(child)]);
  }
}

void ForgetChildren() {
  const std::lock_guard<std::mutex> lock(state.mutex);
  for (Child& child : state.children) CloseChild(child);
  state.children.clear();
}

bool WriteToParent(long channel, const std::string& text) {
  HANDLE pipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(channel));
  DWORD written = 0;
  return WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}
