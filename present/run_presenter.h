// A run rendered as the system's texts: each main window's way of showing the engine's events,
// as texts at named places (a label, a status-bar panel) and a progress figure. The
// command-line program prints them; a dashboard may show them in its own way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/identity.h"
#include "engine/run_events.h"
#include "engine/update_session.h"

// Where a text is shown: the labels and status-bar panels of the three main windows.
enum class Place : uint8_t {
  Title,
  Identity,        // Updater: the build's identity
  Identification,  // Updater: the bootloader, board and preparation line
  Release,         // Updater: the bootloader's release text
  Status,          // Updater: the outcome label
  Port,
  Message,
  Device,
  Info,
  Firmware,    // Loader: FW
  Hardware,    // Loader: HW
  Bootloader,  // Loader: BS
  ImageBar,    // Upgrade: images written of the production line, "2/3"
};

// Its name in the command-line program's lines ("message", "image bar").
const char* PlaceName(Place place);

class TextScreen {
 public:
  virtual ~TextScreen() = default;
  // A blank text empties the place.
  virtual void Show(Place place, const std::string& text) = 0;
  // The place no longer shows: the same text shown again is new.
  virtual void Hide(Place place) = 0;
  virtual void Progress(int percent) = 0;
};

class RunPresenter : public RunEvents {
 public:
  // `port`: the configured port the panel names; `wakeSelector` and `multiDevice` as the session's
  // options have them (the Loader's title, the Upgrade window's image bar).
  static std::unique_ptr<RunPresenter> For(WindowVariant variant, TextScreen& screen, int16_t port,
                                           const SessionOptions& options);

  // The session whose identification an image problem shows again.
  void Follow(const UpdateSession& session) { session_ = &session; }
  // The texts the window opens with. `portUsable`: the Loader says so when the port is not.
  virtual void Open(bool portUsable) = 0;
  // What pressing the start button shows before the run (the Loader clears its lines); `images`:
  // the production line's images to write, for its counter.
  virtual void Start(int images) = 0;
  // An outcome the front end has to say itself (a port that cannot be used).
  void ShowOutcome(const std::string& text) { ShowStatus(text); }
  // Whether the stop button can be pressed now: from Busy until the run shows its end.
  bool Stoppable() const { return stoppable_; }
  // The stop button was pressed.
  void Stopped() { stoppable_ = false; }

  void Busy() override { stoppable_ = true; }
  void Idle() override { stoppable_ = false; }
  void SearchStarted() override { lastCode_ = RunCode::Running; }
  void PortOpened() override;
  void BarPosition(int position) override;
  void BarMax(int max) override;
  void PanelText(StatusPanel panel, const std::string& text) override;
  void Programming() override;
  void Finished(const RunResult& result) override;

 protected:
  RunPresenter(TextScreen& screen, int16_t port, bool statusBarShown, Place infoPlace);

  virtual void ShowStatus(const std::string& text) = 0;
  virtual void ShowProgress(const std::string& text) = 0;
  virtual void ShowWritten() = 0;
  virtual void ShowImageProblem(const std::string& text) = 0;
  void ShowPanel(Place place, const std::string& text);
  void ShowProgressBar();

  TextScreen& screen;
  const int16_t port;
  const UpdateSession* session_ = nullptr;
  RunCode lastCode_ = RunCode::Running;
  int barPosition_ = 0;
  int barMax_ = 100;

 private:
  const bool statusBarShown_;
  const Place infoPlace_;
  bool stoppable_ = false;
};
