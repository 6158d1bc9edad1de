// Fuzz target of the Setup dialog's reading of a port name: any list of names and any selected
// position give a port index, 0 for no entry, the port read from a name in the dialog's own form
// "COMn" is found again at an entry of that name, and agrees with the command line's reading.
#include <string>
#include <vector>

#include "forms/headless/headless.h"
#include "fuzz/fuzz_check.h"
#include "serial/port_names.h"
#include "ui/serial_setup.h"

namespace {

// Input: the selected position (2 bytes, little-endian), then the port names, one per line.
std::vector<std::string> PortNames(const uint8_t* data, size_t size) {
  std::vector<std::string> names;
  std::string name;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != '\n') {
      name += static_cast<char>(data[i]);
    } else {
      names.push_back(name);
      name.clear();
    }
  }
  if (!name.empty()) names.push_back(name);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static TForm3 dialog;
  // The headless backend records every change of a control; one input's are enough.
  ResetHeadless();
  const auto position = static_cast<int16_t>(data[0] | data[1] << 8);
  const std::vector<std::string> names = PortNames(data + 2, size - 2);
  dialog.ComboBox1.Clear();
  dialog.ComboBox2.Clear();
  for (const std::string& name : names) {
    dialog.ComboBox1.AddItem("Port " + name);
    dialog.ComboBox2.AddItem(name);
  }

  const int16_t port = dialog.PortIndexAtPosition(position);
  const bool listed = position >= 0 && static_cast<size_t>(position) < names.size();
  if (!listed) {
    FUZZ_CHECK(port == 0);
    return 0;
  }
  // A name the command line takes as exactly COMn ("COM090" too) gives the dialog the same port,
  // and that port's own name reads back as it.
  const std::string& chosen = names[position];
  if (const int32_t exact = PortIndexFromName(chosen); exact >= 0) {
    FUZZ_CHECK(exact == port && PortIndexFromName(PortName(exact)) == exact);
  }
  // Reopening the dialog preselects the entry of the port chosen at the position.
  if (SamePortName(chosen, PortName(port))) {
    const int16_t found = dialog.PortListPosition(port);
    FUZZ_CHECK(found >= 0 && found <= position && SamePortName(names[found], chosen));
  }
  return 0;
}
