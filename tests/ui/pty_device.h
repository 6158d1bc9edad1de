// A device on a pseudo-terminal, linked as com1 in the port folder, served from inside message
// processing: what the window sent since the last round is answered at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class PtyDevice {
 public:
  explicit PtyDevice(const std::string& portFolder);
  virtual ~PtyDevice();
  PtyDevice(const PtyDevice&) = delete;
  PtyDevice& operator=(const PtyDevice&) = delete;

  // Serves from a thread of its own instead of message processing: for a front end that has no
  // messages to process (the command-line program).
  void ServeFromThread();

  std::string path;  // the device path of the pseudo-terminal
  // Bytes received so far (read during message processing, or by the serving thread).
  std::atomic<int> received = 0;

 protected:
  // The answer to the bytes read in one round of message processing; empty for none.
  virtual std::vector<uint8_t> Answer(const std::vector<uint8_t>& bytes) = 0;

 private:
  void Serve();

  int master = -1;
  int hook = 0;
  std::atomic<bool> serving = false;
  std::thread server;
};

// A bootloader that identifies itself to a lone wake-up byte and acknowledges everything else
// (the programming-mode byte, every frame). Each identification after frames were written is the
// next device's, as on a production line; with none left the line is silent.
class AcknowledgingDevice : public PtyDevice {
 public:
  // Chip codes of the devices in line, each with bootloader version 5, board and preparation 0.
  AcknowledgingDevice(const std::string& portFolder, std::vector<uint8_t> chipCodes);

  int frames = 0;  // frames acknowledged, all devices together

 private:
  std::vector<uint8_t> Answer(const std::vector<uint8_t>& bytes) override;

  std::vector<uint8_t> chipCodes;
  size_t device = 0;
  bool written = false;  // the current device took frames since it identified itself
};
