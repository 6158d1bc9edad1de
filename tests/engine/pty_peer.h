// A scripted bootloader on the far side of a pseudo-terminal that the port table opens as COM1:
// it reads one frame of a known length per step and answers it (or stays silent), at once or after
// the time a slower line would need.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/port_link.h"
#include "serial/port_open.h"
#include "serial/port_table.h"

struct PeerStep {
  int frameBytes;              // bytes to read before answering
  std::vector<uint8_t> reply;  // empty: silence
  int delayMs = 0;             // pause between reading the frame and the reply
  // Sent as soon as the frame has been read, before the pause: a stray answer crossing the frame.
  std::vector<uint8_t> lead = {};
};

class PtyPeer {
 public:
  // Creates the pty, links it as com1 in a fresh port folder, opens it as the configured port 0
  // of a port table of its own and installs that port's link in the engine.
  PtyPeer();
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  // Runs the steps on a thread; each frame received is kept for Frames().
  void Run(std::vector<PeerStep> steps);
  // The engine's link to the peer's port.
  Link& link() { return link_; }
  // Waits for the script to end (or the port to close) and returns the frames received.
  std::vector<std::vector<uint8_t>> Frames();
  // Sends bytes at once, outside any step.
  void Send(const std::vector<uint8_t>& bytes);
  // True when nothing arrives from the port within ms.
  bool Quiet(int ms);
  // Closes the device side: the port sees a hang-up.
  void Vanish();

  DevicePort& Port() { return device_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string folder_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> frames_;
  SerialPorts table_;
  DevicePort device_{table_};
  PortLink link_{device_};
};
