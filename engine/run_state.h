// What one update run knows while it goes: the device, the parser, the stop request, the image and
// the outcome, with the link, events and images it was given. The engine's steps share it.
#pragma once

#include <string>

#include "engine/link.h"
#include "engine/reply.h"
#include "engine/run_events.h"
#include "engine/update_session.h"
#include "images/region_table.h"

struct RunState {
  RunState(Link& link, RunEvents& events, const RegionTable& images, SessionOptions options,
           PendingImages* pending)
      : link(&link), events(&events), images(&images), options(options), pending(pending) {}

  // Reports the outcome and keeps it.
  void Finish(RunCode code, std::string text);
  // The same for an outcome with a text of its own.
  void Finish(RunCode code);

  Link* link;
  RunEvents* events;
  const RegionTable* images;
  SessionOptions options;
  PendingImages* pending;

  DeviceInfoRecord device{};
  ReplyParserState parser{};
  bool stopRequested = false;
  CurrentImageRecord image{};
  RunResult result;
  uint8_t receiveBuffer[4000];
};
