// Pseudo-terminals that the port table sees as COM ports: each is linked as comN in a private
// port folder (KESTREL_PORTS), and the test keeps the master end to play the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestPty {
  int master = -1;
  int slave = -1;  // kept open by the test, for reading the line settings back
  std::string path;
};

class PtyPorts {
 public:
  PtyPorts();
  ~PtyPorts();
  PtyPorts(const PtyPorts&) = delete;
  PtyPorts& operator=(const PtyPorts&) = delete;

  // A new pseudo-terminal linked as COM<index+1>.
  TestPty& Add(int32_t index);
  // One more COM name for a device that already has one.
  void Link(int32_t index, const std::string& target);
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::vector<TestPty*> ptys_;
};

// Bytes the master end can read within timeoutMs, up to count.
std::string ReadMaster(const TestPty& pty, size_t count, int timeoutMs = 2000);
