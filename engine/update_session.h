// An update run as a value: the session owns the device information, the reply parser, the stop
// request, the chosen image and the outcome, and takes its link, events, images and policy from
// its caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/link.h"
#include "engine/reply.h"
#include "engine/run_events.h"
#include "images/region_table.h"

// The Upgrade tool family wakes its bootloaders with a byte of its own.
constexpr uint8_t UpgradeWakeSelector = 3;

// What the caller decides about a run.
struct SessionOptions {
  uint8_t wakeSelector = 0;  // which wake-up byte calls the bootloader
  // A production line: every device of the line is searched and written in turn, each image once.
  bool multiDevice = false;
  int maxSends = 5;  // sends of one frame before its refusals end the run
  // Milliseconds of quiet after every frame the device took: a slow bootloader finishes its write.
  int framePause = 0;
  // The build's access string, which the access frame of a production line carries.
  std::string accessString;
};

// Whether a production line goes on with the next device after a programming run.
enum class LineNext : uint8_t { RunEnds, NextDevice };

// What a programming run leaves: the line's next step, and its images still to be written as its
// counter shows them (1 for a device written earlier in the run and passed over).
struct ProgramOutcome {
  LineNext next = LineNext::RunEnds;
  int imagesLeft = 0;
};

enum class SearchResult : uint8_t {
  Found,
  PortNotUsable,  // also a line that echoes what is sent
  NotFound,       // no answer after 100 tries, or an identification that cannot be read
  Stopped,        // by the operator
};

struct RunState;

class UpdateSession {
 public:
  // `pending` holds the production line's images still to be written; it is needed only for a
  // multi-device session and outlives it.
  UpdateSession(Link& link, RunEvents& events, const RegionTable& images, SessionOptions options,
                PendingImages* pending = nullptr);
  ~UpdateSession();
  UpdateSession(const UpdateSession&) = delete;
  UpdateSession& operator=(const UpdateSession&) = delete;

  // Wakes the bootloader on the freshly opened port and waits for its identification.
  SearchResult SearchDevice();
  // Writes the image for the device found.
  ProgramOutcome ProgramDevice();
  // Search and, when a device answers, the write: what one press of the start button does. A
  // production line goes on with the next device while images are pending.
  void Update();

  // Asks the run to stop at its next wait; a front end calls it while the run processes messages.
  void RequestStop();
  // A stop asked for and not yet taken by a wait.
  bool StopRequested() const;
  // A front end may put another link or events in place between runs (a measuring link, a tap).
  void UseLink(Link& link);
  void UseEvents(RunEvents& events);
  void UseImages(const RegionTable& images);
  // The device as identified by other means, for a ProgramDevice without a search before it.
  void UseDevice(const DeviceInfoRecord& device);
  RunEvents& Events() const;

  const RunResult& LastResult() const;
  const DeviceInfoRecord& Device() const;
  const ReplyParserState& Parser() const;
  // The identified device with the codes of the image chosen for it.
  Identification CurrentIdentification() const;
  const RegionTable& Images() const;
  const SessionOptions& Options() const;
  // The production line's images still to be written; 0 without a line.
  int ImagesPending() const;

 private:
  std::unique_ptr<RunState> state_;
};
