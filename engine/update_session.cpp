// The session of an update run: its state, the steps of search and write over it, and what the
// front end reads of it afterwards.
#include "engine/update_session.h"

#include <utility>

#include "engine/programming_run.h"
#include "engine/run_state.h"
#include "engine/search.h"

void RunState::Finish(RunCode code, std::string text) {
  result.code = code;
  result.text = std::move(text);
  events->Finished(result);
}

void RunState::Finish(RunCode code) {
  Finish(code, RunCodeText(code));
}

UpdateSession::UpdateSession(Link& link, RunEvents& events, const RegionTable& images,
                             SessionOptions options, PendingImages* pending)
    : state_(std::make_unique<RunState>(link, events, images, options, pending)) {}

UpdateSession::~UpdateSession() = default;

SearchResult UpdateSession::SearchDevice() {
  return ::SearchDevice(*state_);
}

ProgramOutcome UpdateSession::ProgramDevice() {
  return ::ProgramDevice(*state_);
}

void UpdateSession::Update() {
  while (SearchDevice() == SearchResult::Found && ProgramDevice().next == LineNext::NextDevice) {
  }
}

void UpdateSession::RequestStop() {
  state_->stopRequested = true;
}

bool UpdateSession::StopRequested() const {
  return state_->stopRequested;
}

void UpdateSession::UseLink(Link& link) {
  state_->link = &link;
}

void UpdateSession::UseEvents(RunEvents& events) {
  state_->events = &events;
}

void UpdateSession::UseImages(const RegionTable& images) {
  state_->images = &images;
}

void UpdateSession::UseDevice(const DeviceInfoRecord& device) {
  state_->device = device;
}

RunEvents& UpdateSession::Events() const {
  return *state_->events;
}

const RunResult& UpdateSession::LastResult() const {
  return state_->result;
}

const DeviceInfoRecord& UpdateSession::Device() const {
  return state_->device;
}

const ReplyParserState& UpdateSession::Parser() const {
  return state_->parser;
}

Identification UpdateSession::CurrentIdentification() const {
  return IdentificationOf(*state_);
}

const RegionTable& UpdateSession::Images() const {
  return *state_->images;
}

const SessionOptions& UpdateSession::Options() const {
  return state_->options;
}

int UpdateSession::ImagesPending() const {
  return state_->pending != nullptr ? state_->pending->Count() : 0;
}
