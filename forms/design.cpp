// Applying a stored design to a freshly built form.
#include "forms/design.h"

namespace {

TFont DesignedFont(const TFont& parentFont, const FontDesign& design) {
  TFont font = parentFont;
  if (design.name) font.name = design.name;
  if (design.height != 0) font.height = design.height;
  font.style = design.style;
  return font;
}

void ApplyKindProperties(TControl& control, const ControlDesign& design) {
  switch (control.kind) {
    case ControlKind::Button:
      static_cast<TButton&>(control).isDefault = design.isDefault;
      break;
    case ControlKind::Label:
      static_cast<TLabel&>(control).SetAutoSize(design.autoSize);
      break;
    case ControlKind::Image: {
      auto& image = static_cast<TImage&>(control);
      image.picture = design.picture;
      image.center = design.center;
      image.stretch = design.stretch;
      image.proportional = design.proportional;
      break;
    }
    case ControlKind::ProgressBar:
      static_cast<TProgressBar&>(control).SetSmooth(design.smooth);
      break;
    case ControlKind::Panel: {
      auto& panel = static_cast<TPanel&>(control);
      panel.bevelInner = design.bevelInner;
      panel.bevelOuter = design.bevelOuter;
      panel.singleBorder = design.singleBorder;
      break;
    }
    case ControlKind::StatusBar: {
      auto& bar = static_cast<TStatusBar&>(control);
      bar.panels.clear();
      for (int width : design.panelWidths) bar.panels.push_back(TStatusPanel{width, ""});
      bar.changedPanel = -1;
      break;
    }
    default:
      break;
  }
}

}  // namespace

TControl* FindControl(TControl& parent, const std::string& name) {
  for (TControl* child : parent.children) {
    if (child->name == name) return child;
    if (TControl* found = FindControl(*child, name)) return found;
  }
  return nullptr;
}

void ApplyDesign(TForm& form, const FormDesign& formDesign,
                 std::initializer_list<ControlDesign> controls) {
  form.SetCaption(formDesign.caption);
  form.SetFont(DesignedFont(TFont{}, formDesign.font));
  form.SetClientSize(formDesign.clientWidth, formDesign.clientHeight);
  form.SetPosition(formDesign.left, formDesign.top);
  form.SetBorderStyle(formDesign.borderStyle);
  form.maximizeBox = formDesign.maximizeBox;
  form.alphaBlend = formDesign.alphaBlend;

  for (const ControlDesign& design : controls) {
    TControl* control = FindControl(form, design.name);
    if (!control) continue;
    // A label sizes itself once, when the whole design is in place (its alignment included).
    if (control->kind == ControlKind::Label) static_cast<TLabel*>(control)->autoSize = false;
    const TFont& parentFont = control->parent ? control->parent->font : form.font;
    control->SetFont(DesignedFont(parentFont, design.font));
    if (design.alignBottom) {
      control->SetBounds(0, form.clientHeight - design.height, form.clientWidth, design.height);
    } else {
      control->SetBounds(design.left, design.top, design.width, design.height);
    }
    control->SetCaption(design.caption);
    control->SetVisible(design.visible);
    control->SetEnabled(design.enabled);
    control->SetAlignment(design.alignment);
    control->SetTransparent(design.transparent);
    ApplyKindProperties(*control, design);
    if (control->kind == ControlKind::MenuItem)
      form.menu.push_back(static_cast<TMenuItem*>(control));
  }
}
