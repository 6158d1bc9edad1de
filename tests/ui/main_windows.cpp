// The main windows' table for the window tests.
#include "tests/ui/main_windows.h"

#include "images/region_table.h"
#include "tests/ui/test_config.h"
#include "ui/loader_window.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"

namespace {

uint8_t program[130] = {};
uint8_t tail[4] = {0xA1, 0xA2, 0xA3, 0xA4};

// The images the windows of a test carry: the build's own when the window is made, as the
// windows of the program have, and what the test adds with CarryImage.
RegionTable& TestImages() {
  static RegionTable images;
  return images;
}

MainWindow Updater() {
  auto form = std::make_unique<TForm1>();
  TForm1& f = *form;
  CarryBuildImages(f.session);
  return {std::move(form), &f.Button1, &f.Button2, &f.S1, [&f] { return f.Label2.caption; }};
}

// A multi-device build, so one START may write a line of devices.
MainWindow Upgrade() {
  SetTestIdentity("DRV MX 03.01.00.12");
  auto form = std::make_unique<TForm5>();
  TForm5& f = *form;
  CarryBuildImages(f.session);
  return {std::move(form), &f.Button1, &f.Button2, &f.SerialPort1,
          [&f] { return f.StatusBar1.PanelText(1); }};
}

MainWindow Loader() {
  auto form = std::make_unique<TForm6>();
  TForm6& f = *form;
  CarryBuildImages(f.session);
  return {std::move(form), &f.Button1, &f.Button2, &f.ChangePort1,
          [&f] { return f.Label1.caption; }};
}

}  // namespace

void CarryBuildImages(UpdateSession& session) {
  TestImages() = BuildRegionTable();
  session.UseImages(TestImages());
}

std::ostream& operator<<(std::ostream& out, const WindowCase& c) {
  return out << c.name;
}

const WindowCase MainWindows[3] = {
    {"Updater", Updater, " Program Ok ", 0},
    {"Upgrade", Upgrade, "Program OK", 1},
    {"Loader", Loader, "Successfully updated", 2},
};

void CarryImage(int column) {
  TestImages().Fill(0, column, RegionDescriptor{tail, 4, program, 130, nullptr, 0, 1, 0, 0});
}
