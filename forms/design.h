// Stored window designs: the design-time properties of a form and of its components, as data that
// each window keeps in one block of its own source and applies when it is built.
#pragma once

#include <initializer_list>
#include <vector>

#include "forms/controls.h"

// Unset parts keep the form's font, as components that take their parent's font do.
struct FontDesign {
  const char* name = nullptr;
  int height = 0;
  TFontStyles style = 0;
};

struct ControlDesign {
  const char* name;
  int left = 0, top = 0, width = 0, height = 0;
  const char* caption = "";
  bool visible = true;
  bool enabled = true;
  FontDesign font = {};
  TAlignment alignment = taLeftJustify;
  bool transparent = false;
  bool alignBottom = false;  // docked to the bottom edge over the whole client width
  // Buttons
  bool isDefault = false;
  // Labels
  bool autoSize = true;
  // Images
  const char* picture = "";
  bool center = false, stretch = false, proportional = false;
  // Progress bars
  bool smooth = false;
  // Panels
  TBevelCut bevelInner = bvNone, bevelOuter = bvRaised;
  bool singleBorder = false;
  // Status bars
  std::vector<int> panelWidths = {};
};

struct FormDesign {
  const char* caption;
  int left, top, clientWidth, clientHeight;
  FontDesign font;
  TBorderStyle borderStyle = bsSingle;
  bool maximizeBox = true;
  bool alphaBlend = false;
};

// Sets the form's and its components' design-time properties; menu items join the main menu bar
// in the order given. Components are found by name, anywhere on the form.
void ApplyDesign(TForm& form, const FormDesign& formDesign,
                 std::initializer_list<ControlDesign> controls);

// The component of that name on the form, or null.
TControl* FindControl(TControl& parent, const std::string& name);
