// The window components: plain objects that hold their properties and tell the backend (headless,
// Qt or Win32) of every change. The windows only touch these objects, never a toolkit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/colors.h"
#include "forms/font.h"

enum class ControlKind {
  Form,
  Button,
  Label,
  Image,
  Bevel,
  Panel,
  ProgressBar,
  StatusBar,
  MenuItem,
  ComboBox,
  ListBox
};

// What changed, so that a backend redraws only that.
enum class Property {
  Caption,
  Hint,
  Visible,
  Enabled,
  Focus,
  Font,
  Color,
  Transparent,
  Alignment,
  Bounds,
  Position,
  Range,
  State,
  Smooth,
  PanelText,
  Items,
  ItemIndex,
  BorderStyle,
  AutoSize,
  Repaint
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

using TNotifyEvent = std::function<void()>;

class TControl {
 public:
  TControl(ControlKind kind, TControl* parent, std::string name);
  virtual ~TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const ControlKind kind;
  TControl* const parent;
  const std::string name;
  std::vector<TControl*> children;

  int left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  bool enabled = true;
  std::string caption;
  std::string hint;
  TFont font;
  TColor color = clBtnFace;
  bool transparent = false;
  TAlignment alignment = taLeftJustify;

  void SetBounds(int newLeft, int newTop, int newWidth, int newHeight);
  void SetWidth(int newWidth);
  void SetCaption(const std::string& text);
  void SetHint(const std::string& text);
  void SetVisible(bool value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  void SetEnabled(bool value);
  void SetFocus();
  void SetColor(TColor value);
  void SetTransparent(bool value);
  void SetAlignment(TAlignment value);
  void SetFontColor(TColor value);
  void SetFontStyle(TFontStyles value);
  void SetFontHeight(int value);
  void SetFont(const TFont& value);
  void Repaint();

  // The form this control sits on (itself for a form).
  class TForm* Form();

 protected:
  void Changed(Property what);
  // Lets a component follow a change of its own with another, once the backend has been told.
  virtual void AfterChange(Property) {}
};

class TButton : public TControl {
 public:
  TButton(TControl* parent, std::string name) : TControl(ControlKind::Button, parent, name) {}
  TNotifyEvent onClick;
  // Return pressed in its form presses it when the focused control does not take Return itself
  // (a list, say), as long as it is shown and enabled.
  bool isDefault = false;
  void Click();
};

// With AutoSize on, as it is unless a design turns it off, the label takes the size of its caption
// in its font whenever either changes; a right-aligned label keeps its right edge. Without a
// backend that measures text the label keeps its size.
class TLabel : public TControl {
 public:
  TLabel(TControl* parent, std::string name) : TControl(ControlKind::Label, parent, name) {}
  bool autoSize = true;
  TNotifyEvent onDblClick;
  void SetAutoSize(bool value);
  void DblClick();

 protected:
  void AfterChange(Property what) override;

 private:
  void AdjustBounds();
};

class TImage : public TControl {
 public:
  TImage(TControl* parent, std::string name) : TControl(ControlKind::Image, parent, name) {}
  std::string picture;  // resource name of the artwork
  bool center = false, stretch = false, proportional = false;
  TNotifyEvent onDblClick;
};

class TBevel : public TControl {
 public:
  TBevel(TControl* parent, std::string name) : TControl(ControlKind::Bevel, parent, name) {}
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TControl {
 public:
  TPanel(TControl* parent, std::string name) : TControl(ControlKind::Panel, parent, name) {}
  TBevelCut bevelInner = bvNone, bevelOuter = bvRaised;
  bool singleBorder = false;
};

enum TProgressBarState { pbsNormal, pbsError, pbsPaused };

class TProgressBar : public TControl {
 public:
  TProgressBar(TControl* parent, std::string name)
      : TControl(ControlKind::ProgressBar, parent, name) {}
  int min = 0, max = 100, position = 0;
  bool smooth = false;
  TProgressBarState state = pbsNormal;
  void SetPosition(int value);
  void SetMin(int value);
  void SetMax(int value);
  void SetSmooth(bool value);
  void SetState(TProgressBarState value);
};

struct TStatusPanel {
  int width = 50;
  std::string text;
};

class TStatusBar : public TControl {
 public:
  TStatusBar(TControl* parent, std::string name) : TControl(ControlKind::StatusBar, parent, name) {}
  std::vector<TStatusPanel> panels;
  int changedPanel = -1;  // panel of the last PanelText change; -1 when every panel changed
  void SetPanelWidths(std::initializer_list<int> widths);
  // A text for a panel that does not exist is dropped, like the platform's bounds-checked panels.
  void SetPanelText(int index, const std::string& text);
  std::string PanelText(int index) const;
};

class TMenuItem : public TControl {
 public:
  TMenuItem(TControl* parent, std::string name) : TControl(ControlKind::MenuItem, parent, name) {}
  TNotifyEvent onClick;
  void Click();
};

class TComboBox : public TControl {
 public:
  TComboBox(TControl* parent, std::string name) : TControl(ControlKind::ComboBox, parent, name) {}
  std::vector<std::string> items;
  int itemIndex = -1;
  void Clear();
  void AddItem(const std::string& item);
  void SetItemIndex(int value);  // -1 or out of range selects nothing
};

class TListBox : public TControl {
 public:
  TListBox(TControl* parent, std::string name) : TControl(ControlKind::ListBox, parent, name) {}
  std::vector<std::string> items;
  int itemHeight = 13;
  void Clear();
  void AddItem(const std::string& item);
};

enum TBorderStyle { bsSingle, bsDialog, bsToolWindow };

// A form starts hidden; the first one created becomes Application.mainForm, as on the desktop.
class TForm : public TControl {
 public:
  explicit TForm(std::string name);
  ~TForm() override;
  int clientWidth = 0, clientHeight = 0;
  TBorderStyle borderStyle = bsSingle;
  bool maximizeBox = true;
  TControl* activeControl = nullptr;  // the control that has the focus
  bool alphaBlend = false;
  int alphaBlendValue = 255;
  std::vector<TMenuItem*> menu;  // items of the main menu bar
  TNotifyEvent onShow;
  TNotifyEvent onClose;
  // Asked before the form closes; false keeps it open.
  std::function<bool()> onCloseQuery;
  // Why the desktop session must not end now; empty when it may.
  std::function<std::string()> onSessionEndQuery;
  void SetClientSize(int width, int height);
  void SetBorderStyle(TBorderStyle value);
  void SetPosition(int newLeft, int newTop);
  void Show();  // shows the window; runs onShow when it was hidden
  // Unless onCloseQuery keeps it open: runs onClose, hides; closing the main form ends the
  // message loop.
  void Close();
  std::string SessionEndBlock() const;
  // The desktop session ends now: the form's closing work runs, without a question.
  void EndSession();
  // The items of the menu bar: the menu, or the menu items placed on the form when it is empty.
  std::vector<TMenuItem*> MenuItems() const;
  // Return that no control took: presses the form's own default button when it can be pressed.
  void ReturnPressed();
};
