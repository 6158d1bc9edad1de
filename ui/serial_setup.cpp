// The "Setup" dialog: its stored design, the port lists filled at each show, and the choice of
// the configured port on "&Ok".
#include "ui/serial_setup.h"

#include <string>

#include "forms/application.h"
#include "forms/design.h"
#include "serial/discovery.h"
#include "serial/port_names.h"
#include "ui/program_port.h"
#include "ui/window_instances.h"

namespace {

void LoadDesign(TForm3& form) {
  ApplyDesign(
      form,
      {.caption = "Setup",
       .left = 136,
       .top = 107,
       .clientWidth = 456,
       .clientHeight = 94,
       .font = {.name = "MS Sans Serif", .height = -11},
       .borderStyle = bsDialog},
      {
          {.name = "Label1", .left = 9, .top = 19, .width = 25, .height = 13, .caption = "Port :"},
          {.name = "ComboBox1", .left = 41, .top = 16, .width = 408, .height = 21},
          {.name = "ComboBox2",
           .left = 0,
           .top = 56,
           .width = 41,
           .height = 21,
           .caption = "ComboBox2",
           .visible = false},
          {.name = "Button1",
           .left = 293,
           .top = 56,
           .width = 75,
           .height = 25,
           .caption = "&Ok",
           .isDefault = true},
          {.name = "Button2",
           .left = 373,
           .top = 56,
           .width = 75,
           .height = 25,
           .caption = "&Cancel"},
      });
  // Design-time entries, replaced by the present ports whenever the dialog is shown.
  for (int32_t port = 0; port < 12; ++port) form.ComboBox1.AddItem(PortName(port));
  form.ComboBox1.SetItemIndex(0);
}

}  // namespace

TForm3::TForm3() : TForm("Form3") {
  Form3 = this;
  LoadDesign(*this);
  onShow = [this] { FormShow(); };
  onCloseQuery = [this] { return CloseQuery(); };
  Button1.onClick = [this] { Button1Click(); };
  Button2.onClick = [this] { Button2Click(); };
}

TForm3::~TForm3() {
  if (Form3 == this) Form3 = nullptr;
}

void TForm3::FormShow() {
  FillPortLists();
  shownPosition = PortListPosition(TheProgramPort().device.configured);
  ComboBox1.SetItemIndex(shownPosition);
  // The keyboard goes to the list at every show, not to the button that closed the dialog last.
  ComboBox1.SetFocus();
}

void TForm3::Button1Click() {
  DevicePort& port = TheProgramPort().device;
  const int16_t chosen = PortIndexAtPosition(static_cast<int16_t>(ComboBox1.itemIndex));
  if (chosen != port.configured) {
    // The port used so far is given back, so that other programs can use it.
    port.Ports().ClosePort(port.configured);
    port.configured = chosen;
    port.OpenConfiguredPort();
  }
  shownPosition = static_cast<int16_t>(ComboBox1.itemIndex);
  Close();
}

void TForm3::Button2Click() {
  ComboBox1.SetItemIndex(PortListPosition(TheProgramPort().device.configured));
  shownPosition = static_cast<int16_t>(ComboBox1.itemIndex);
  Close();
}

// Closed by its window (Alt+F4, the close button) with another port chosen: the operator says
// whether it is taken, instead of losing it unseen. While an update holds the port, Ok cannot be
// pressed and the choice is dropped as Cancel drops it.
bool TForm3::CloseQuery() {
  if (ComboBox1.itemIndex == shownPosition) return true;
  const int position = ComboBox1.itemIndex;
  const bool listed = position >= 0 && position < static_cast<int>(ComboBox1.items.size());
  if (Button1.enabled && listed &&
      Application.ShowMessageBox("Use " + ComboBox1.items[position] + " for the device?", caption,
                                 MessageBoxYesNo | MessageBoxIconWarning) == MessageAnswerYes) {
    Button1Click();
  } else {
    Button2Click();
  }
  return false;
}

// The two lists stay in step: position p of ComboBox1 describes the port named at p of ComboBox2.
void TForm3::FillPortLists() {
  ComboBox1.Clear();
  ComboBox2.Clear();
  for (const SerialPortEntry& port : ListSerialPorts(TheProgramPort().ports.Places())) {
    ComboBox1.AddItem(port.friendlyName);
    ComboBox2.AddItem(port.portName);
  }
}

int16_t TForm3::PortListPosition(int16_t portIndex) {
  const std::string name = PortName(portIndex);
  for (size_t position = 0; position < ComboBox2.items.size(); ++position) {
    if (SamePortName(ComboBox2.items[position], name)) return static_cast<int16_t>(position);
  }
  return 0;
}

int16_t TForm3::PortIndexAtPosition(int16_t position) {
  const bool listed = position >= 0 && position < static_cast<int>(ComboBox2.items.size());
  // The prefix letters count in either case: a port listed as "com7" is still port 7. The number
  // is the run of digits the piece after them begins with; a blank or a sign is no digit.
  const PortNameParts parts = ReadPortName(listed ? ComboBox2.items[position] : "");
  if (parts.pieceLength == 0) return 0;
  return static_cast<int16_t>(parts.number - 1u);
}
