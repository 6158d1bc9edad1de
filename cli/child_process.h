// This program run again as a child process per port: started with its output (standard output
// and error) and a report channel as pipes, read, asked to stop, waited for. Children get no
// terminal: the stop signals reach them only through the program that started them.
#pragma once

#include <string>
#include <vector>

struct ChildExit {
  bool exited = false;  // false: ended by a signal (or could not be waited for)
  int code = 0;         // the exit status, or the signal
  std::string text;     // "exit 1", "ended by signal 9 (Killed)"
};

// Starts this program with the arguments and the report channel option (the channel is given by
// the platform); returns the child's number, or -1 with error set.
int StartChild(const std::string& program, const std::vector<std::string>& args,
               std::string& error);
enum class ChildPipe { Output, Report };
// A blocking read of one of the child's pipes: the bytes read, 0 once the child closed its end
// (or has ended).
long ReadChild(int child, ChildPipe pipe, char* buffer, long size);
// Waits until the child has ended, and tells `ended` its process id while the id still belongs
// to it, before the system may give it to another process.
ChildExit WaitChild(int child, void (*ended)(long processId));
// The child's process id, for the stop signals to reach it.
long ChildProcessId(int child);
// Asks the child to stop between two frames (where the platform cannot ask one child alone, it
// ends it); KillChild ends it at once.
void StopChild(int child);
void KillChild(int child);
// Closes what is left of one child that has been waited for; its number stays unused.
void ForgetChild(int child);
// Closes what is left of every child (they must have been waited for): the state at start.
void ForgetChildren();

// The report channel of a per-port run, as the option gives it: writes the text whole; false
// when it cannot be written.
bool WriteToParent(long channel, const std::string& text);
