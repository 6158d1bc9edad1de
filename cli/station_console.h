// The console a station runs in: keys read one at a time, without echo and without waiting for a
// line, the window's size, and colour sequences switched on; put back as they were at the end.
#pragma once

#include <memory>

struct ConsoleSize {
  int width = 80;
  int height = 24;
};

class StationConsole {
 public:
  StationConsole();
  ~StationConsole();
  StationConsole(const StationConsole&) = delete;
  StationConsole& operator=(const StationConsole&) = delete;

  // Takes the console's keys (when the input is a terminal) and turns on the colour sequences of
  // the output; Ctrl-C still stops as a signal.
  void Open();
  // A key pressed, after waiting at most waitMs for one; 0 when none came.
  char ReadKey(int waitMs);
  ConsoleSize Size() const;
  // Puts the console back as it was; also done at the end of the object.
  void Close();

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};
