// The three main windows' ways of showing a run, as texts at places.
#include "present/run_presenter.h"

#include <array>

#include "present/run_texts.h"

namespace {

struct PlaceRow {
  Place place;
  const char* name;
};

constexpr std::array<PlaceRow, 13> PlaceNames{{
    {Place::Title, "title"},
    {Place::Identity, "identity"},
    {Place::Identification, "identification"},
    {Place::Release, "release"},
    {Place::Status, "status"},
    {Place::Port, "port"},
    {Place::Message, "message"},
    {Place::Device, "device"},
    {Place::Info, "info"},
    {Place::Firmware, "FW"},
    {Place::Hardware, "HW"},
    {Place::Bootloader, "BS"},
    {Place::ImageBar, "image bar"},
}};

// The Updater window: its labels carry the identification and the outcome, its status bar every
// step of the run.
class UpdaterPresenter : public RunPresenter {
 public:
  UpdaterPresenter(TextScreen& screen, int16_t port)
      : RunPresenter(screen, port, true, Place::Info) {}

  void Open(bool) override {
    screen.Show(Place::Title, WindowTitle(WindowVariant::Updater));
    screen.Show(Place::Identity, DisplayIdentity());
    screen.Show(Place::Port, PortPanelText(port));
  }
  void Start(int) override {}

  void SearchStarted() override {
    RunPresenter::SearchStarted();
    screen.Hide(Place::Status);
  }
  void SearchTry(int attempt, int) override { ShowPanel(Place::Message, TryText(attempt)); }
  void Resend(int attempt) override { ShowPanel(Place::Message, ResendText(attempt)); }
  void Identified(const Identification& device) override {
    screen.Show(Place::Identification, IdentificationText(device));
    if (device.sendsRelease) {
      screen.Show(Place::Release, device.releaseText);
    } else {
      screen.Hide(Place::Release);
    }
  }
  void ImageLoaded(int32_t words, int32_t end) override {
    ShowPanel(Place::Info, LoadedText(words, end));
  }
  void ProgramFrame(int32_t address) override {
    ShowPanel(Place::Message, ProgramFrameText(address));
  }
  void FixBlock() override { ShowPanel(Place::Message, RunText::FixProgram); }
  void EepromByte(int32_t index) override { ShowPanel(Place::Message, EepromText(index)); }

 private:
  void ShowStatus(const std::string& text) override {
    screen.Show(Place::Status, text);
    Idle();
  }
  void ShowProgress(const std::string& text) override { screen.Show(Place::Status, text); }
  void ShowWritten() override { ShowStatus(RunText::UpdaterWritten); }
  void ShowImageProblem(const std::string& text) override {
    ShowStatus(text);
    ShowPanel(Place::Device, RunText::ImageWarning);
    if (session_ != nullptr) Identified(session_->CurrentIdentification());
  }
};

// The Upgrade window: every text on its own status bar, whose info panel names the device; the
// production line's counter as a second bar.
class UpgradePresenter : public RunPresenter {
 public:
  UpgradePresenter(TextScreen& screen, int16_t port, bool multiDevice)
      : RunPresenter(screen, port, true, Place::Device), multiDevice_(multiDevice) {}

  void Open(bool) override {
    screen.Show(Place::Title, WindowTitle(WindowVariant::Upgrade));
    screen.Show(Place::Port, PortPanelText(port));
  }
  void Start(int images) override {
    imageMax_ = images + 1;
    ShowImageBar(0);
  }

  void Busy() override {
    screen.Hide(Place::Device);
    RunPresenter::Busy();
  }
  void SearchTry(int attempt, int tries) override {
    BarPosition(tries - attempt);
    ShowPanel(Place::Message, RunText::SearchDevice);
  }
  void FixBlock() override { ShowPanel(Place::Message, RunText::FixProgram); }
  void EepromByte(int32_t index) override { ShowPanel(Place::Message, EepromText(index)); }
  // A run that failed or was stopped leaves the counter where the line stood.
  void ImagesLeft(int remaining) override {
    if (lastCode_ < RunCode::Written) return;
    ShowImageBar(imageMax_ - remaining);
  }

 private:
  void ShowImageBar(int position) {
    if (multiDevice_) {
      screen.Show(Place::ImageBar, std::to_string(position) + "/" + std::to_string(imageMax_));
    }
  }
  void ShowStatus(const std::string& text) override {
    Idle();
    ShowPanel(Place::Message, text);
  }
  void ShowProgress(const std::string& text) override { ShowPanel(Place::Message, text); }
  void ShowWritten() override {
    ShowPanel(Place::Message, RunText::UpgradeWritten);
    Idle();
  }
  // The production line's window leaves both size messages out.
  void ShowImageProblem(const std::string&) override {}

  const bool multiDevice_;
  int imageMax_ = 100;
};

// The Loader window: its message line says everything, its status bar stays hidden.
class LoaderPresenter : public RunPresenter {
 public:
  LoaderPresenter(TextScreen& screen, int16_t port, uint8_t wakeSelector)
      : RunPresenter(screen, port, false, Place::Info), wakeSelector_(wakeSelector) {}

  void Open(bool portUsable) override {
    const std::string title = WindowTitle(WindowVariant::Loader);
    screen.Show(Place::Title, wakeSelector_ == 1 ? LoaderTitleOnSelector1(title) : title);
    screen.Show(Place::Firmware, DisplayIdentity());
    screen.Show(Place::Message, portUsable ? RunText::LoaderReady : RunText::LoaderPortNotValid);
  }
  void Start(int) override {
    BarPosition(0);
    screen.Show(Place::Message, RunText::LoaderReady);
    screen.Hide(Place::Hardware);
    screen.Hide(Place::Bootloader);
  }

  void SearchTry(int attempt, int tries) override {
    ShowProgress(RunText::SearchDevice);
    BarPosition(tries - attempt);
  }
  void Identified(const Identification& device) override {
    if (!device.versionSeen) return;
    screen.Show(Place::Hardware, LoaderHardwareText(device));
    screen.Show(Place::Bootloader, LoaderBootloaderText(device));
  }
  void Finished(const RunResult& result) override {
    RunPresenter::Finished(result);
    if (result.code == RunCode::PortNotUsable) {
      ShowProgress(RunText::LoaderPortNotValid);
    } else if (result.code == RunCode::DeviceNotFound) {
      ShowProgress(RunText::LoaderNotFound);
    }
  }

 private:
  void ShowStatus(const std::string& text) override {
    Idle();
    screen.Show(Place::Message, text);
  }
  void ShowProgress(const std::string& text) override { screen.Show(Place::Message, text); }
  void ShowWritten() override {
    ShowProgress(RunText::LoaderWritten);
    Idle();
  }
  void ShowImageProblem(const std::string& text) override { ShowStatus(text); }

  const uint8_t wakeSelector_;
};

}  // namespace

const char* PlaceName(Place place) {
  for (const PlaceRow& row : PlaceNames) {
    if (row.place == place) return row.name;
  }
  return "";
}

std::unique_ptr<RunPresenter> RunPresenter::For(WindowVariant variant, TextScreen& screen,
                                                int16_t port, const SessionOptions& options) {
  switch (variant) {
    case WindowVariant::Upgrade:
      return std::make_unique<UpgradePresenter>(screen, port, options.multiDevice);
    case WindowVariant::Loader:
      return std::make_unique<LoaderPresenter>(screen, port, options.wakeSelector);
    default:
      return std::make_unique<UpdaterPresenter>(screen, port);
  }
}

RunPresenter::RunPresenter(TextScreen& screen, int16_t port, bool statusBarShown, Place infoPlace)
    : screen(screen), port(port), statusBarShown_(statusBarShown), infoPlace_(infoPlace) {}

void RunPresenter::PortOpened() {
  ShowPanel(Place::Port, PortPanelText(port));
}

void RunPresenter::BarPosition(int position) {
  barPosition_ = position;
  ShowProgressBar();
}

void RunPresenter::BarMax(int max) {
  barMax_ = max;
  ShowProgressBar();
}

void RunPresenter::ShowProgressBar() {
  screen.Progress(barMax_ > 0 ? barPosition_ * 100 / barMax_ : 0);
}

void RunPresenter::PanelText(StatusPanel panel, const std::string& text) {
  switch (panel) {
    case StatusPanel::Device:
      ShowPanel(Place::Device, text);
      break;
    case StatusPanel::Info:
      ShowPanel(infoPlace_, text);
      break;
    default:
      ShowPanel(Place::Message, text);
      break;
  }
}

void RunPresenter::ShowPanel(Place place, const std::string& text) {
  if (statusBarShown_) screen.Show(place, text);
}

void RunPresenter::Programming() {
  ShowProgress(RunText::Programming);
}

void RunPresenter::Finished(const RunResult& result) {
  lastCode_ = result.code;
  switch (result.code) {
    case RunCode::Running:
      break;
    case RunCode::Written:
      ShowWritten();
      break;
    case RunCode::PortNotUsable:
      Idle();
      break;
    case RunCode::DeviceNotFound:
      ShowPanel(Place::Message, RunText::DeviceNotFound);
      Idle();
      break;
    case RunCode::NoImage:
    case RunCode::ImageTooBig:
      ShowImageProblem(result.text);
      break;
    case RunCode::UnknownDevice:
      ShowStatus(result.text);
      ShowPanel(Place::Device, RunText::UnknownDevice);
      break;
    case RunCode::ImageNotSuitable:
      ShowStatus(result.text);
      ShowPanel(Place::Device, RunText::NotSuitableWarning);
      ShowPanel(infoPlace_, RunText::NotSuitableInfo);
      break;
    default:
      ShowStatus(result.text);
      break;
  }
}
