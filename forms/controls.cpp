// The window components' property setters: each change is stored and then reported to the backend,
// which redraws (Qt, Win32) or records (headless) it.
#include "forms/controls.h"

#include "forms/application.h"

TControl::TControl(ControlKind kind, TControl* parent, std::string name)
    : kind(kind), parent(parent), name(std::move(name)) {
  if (parent) parent->children.push_back(this);
}

TForm* TControl::Form() {
  TControl* control = this;
  while (control->parent) control = control->parent;
  return control->kind == ControlKind::Form ? static_cast<TForm*>(control) : nullptr;
}

void TControl::Changed(Property what) {
  CurrentFormsBackend().Changed(*this, what);
  AfterChange(what);
}

void TControl::SetBounds(int newLeft, int newTop, int newWidth, int newHeight) {
  left = newLeft;
  top = newTop;
  width = newWidth;
  height = newHeight;
  Changed(Property::Bounds);
}

void TControl::SetWidth(int newWidth) {
  SetBounds(left, top, newWidth, height);
}

void TControl::SetCaption(const std::string& text) {
  caption = text;
  Changed(Property::Caption);
}

void TControl::SetHint(const std::string& text) {
  hint = text;
  Changed(Property::Hint);
}

void TControl::SetVisible(bool value) {
  visible = value;
  Changed(Property::Visible);
}

void TControl::SetEnabled(bool value) {
  enabled = value;
  Changed(Property::Enabled);
}

void TControl::SetFocus() {
  if (TForm* form = Form()) form->activeControl = this;
  Changed(Property::Focus);
}

void TControl::SetColor(TColor value) {
  color = value;
  Changed(Property::Color);
}

void TControl::SetTransparent(bool value) {
  transparent = value;
  Changed(Property::Transparent);
}

void TControl::SetAlignment(TAlignment value) {
  alignment = value;
  Changed(Property::Alignment);
}

void TControl::SetFontColor(TColor value) {
  font.color = value;
  Changed(Property::Font);
}

void TControl::SetFontStyle(TFontStyles value) {
  font.style = value;
  Changed(Property::Font);
}

void TControl::SetFontHeight(int value) {
  font.height = value;
  Changed(Property::Font);
}

void TControl::SetFont(const TFont& value) {
  font = value;
  Changed(Property::Font);
}

void TControl::Repaint() {
  Changed(Property::Repaint);
}

void TButton::Click() {
  if (onClick) onClick();
}

void TLabel::DblClick() {
  if (onDblClick) onDblClick();
}

void TLabel::SetAutoSize(bool value) {
  autoSize = value;
  Changed(Property::AutoSize);
}

void TLabel::AfterChange(Property what) {
  if (what == Property::Caption || what == Property::Font || what == Property::AutoSize)
    AdjustBounds();
}

void TLabel::AdjustBounds() {
  if (!autoSize) return;
  // An empty caption is measured as one blank, so the label keeps the height of a line.
  const auto extent = CurrentFormsBackend().MeasureText(caption.empty() ? " " : caption, font);
  if (!extent || (extent->width == width && extent->height == height)) return;
  const int newLeft = alignment == taRightJustify ? left + width - extent->width : left;
  SetBounds(newLeft, top, extent->width, extent->height);
}

void TMenuItem::Click() {
  if (onClick) onClick();
}

void TProgressBar::SetPosition(int value) {
  position = value;
  Changed(Property::Position);
}

void TProgressBar::SetMin(int value) {
  min = value;
  Changed(Property::Range);
}

void TProgressBar::SetMax(int value) {
  max = value;
  Changed(Property::Range);
}

void TProgressBar::SetSmooth(bool value) {
  smooth = value;
  Changed(Property::Smooth);
}

void TProgressBar::SetState(TProgressBarState value) {
  state = value;
  Changed(Property::State);
}

void TStatusBar::SetPanelWidths(std::initializer_list<int> widths) {
  panels.clear();
  for (int width : widths) panels.push_back(TStatusPanel{width, ""});
  changedPanel = -1;
  Changed(Property::PanelText);
}

void TStatusBar::SetPanelText(int index, const std::string& text) {
  if (index < 0 || index >= static_cast<int>(panels.size())) return;
  panels[index].text = text;
  changedPanel = index;
  Changed(Property::PanelText);
}

std::string TStatusBar::PanelText(int index) const {
  if (index < 0 || index >= static_cast<int>(panels.size())) return "";
  return panels[index].text;
}

void TComboBox::Clear() {
  items.clear();
  itemIndex = -1;
  caption.clear();
  Changed(Property::Items);
}

void TComboBox::AddItem(const std::string& item) {
  items.push_back(item);
  Changed(Property::Items);
}

void TComboBox::SetItemIndex(int value) {
  const bool listed = value >= 0 && value < static_cast<int>(items.size());
  itemIndex = listed ? value : -1;
  // The edit field of a combo box shows the selected item.
  caption = listed ? items[value] : "";
  Changed(Property::ItemIndex);
}

void TListBox::Clear() {
  items.clear();
  Changed(Property::Items);
}

void TListBox::AddItem(const std::string& item) {
  items.push_back(item);
  Changed(Property::Items);
}

TForm::TForm(std::string name) : TControl(ControlKind::Form, nullptr, std::move(name)) {
  visible = false;
  if (!Application.mainForm) Application.mainForm = this;
}

TForm::~TForm() {
  if (Application.mainForm == this) Application.mainForm = nullptr;
}

void TForm::SetClientSize(int width, int height) {
  clientWidth = width;
  clientHeight = height;
  Changed(Property::Bounds);
}

void TForm::SetBorderStyle(TBorderStyle value) {
  borderStyle = value;
  Changed(Property::BorderStyle);
}

void TForm::SetPosition(int newLeft, int newTop) {
  SetBounds(newLeft, newTop, width, height);
}

// A form that is already shown is only brought forward: its onShow runs when it becomes visible.
void TForm::Show() {
  const bool wasShown = visible;
  SetVisible(true);
  if (!wasShown && onShow) onShow();
}

void TForm::Close() {
  if (onCloseQuery && !onCloseQuery()) return;
  if (onClose) onClose();
  SetVisible(false);
  if (Application.mainForm == this) CurrentFormsBackend().MainFormClosed();
}

std::string TForm::SessionEndBlock() const {
  return onSessionEndQuery ? onSessionEndQuery() : std::string();
}

void TForm::EndSession() {
  if (onClose) onClose();
}

void TForm::ReturnPressed() {
  for (TControl* child : children) {
    if (child->kind != ControlKind::Button || !static_cast<TButton*>(child)->isDefault) continue;
    if (child->visible && child->enabled) static_cast<TButton*>(child)->Click();
    return;
  }
}

std::vector<TMenuItem*> TForm::MenuItems() const {
  if (!menu.empty()) return menu;
  std::vector<TMenuItem*> items;
  for (TControl* child : children)
    if (child->kind == ControlKind::MenuItem) items.push_back(static_cast<TMenuItem*>(child));
  return items;
}
