// Creating the native window of each component kind and drawing the components' properties onto
// them: buttons, static labels, our own images, bevels and panels, the common controls' progress
// and status bars, combo and list boxes, and the forms with their menu bars.
#include <windows.h>
// The common controls need the types of windows.h first.
#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>

#include "forms/win32/look_win32.h"
#include "forms/win32/render_win32.h"
#include "forms/win32/window_proc_win32.h"

namespace {

// A combo box window also holds its drop-down list, which opens below the designed height.
constexpr int DropDownHeight = 200;
constexpr UINT FirstControlId = 1000;

struct NativeKind {
  const char* windowClass;
  DWORD style;
};

NativeKind NativeKindOf(const TControl& control) {
  switch (control.kind) {
    case ControlKind::Button:
      return {"BUTTON", WS_TABSTOP | BS_PUSHBUTTON};
    case ControlKind::Label:
      return {"STATIC", SS_NOTIFY | SS_NOPREFIX};
    case ControlKind::Image:
      return {ImageWindowClass, 0};
    case ControlKind::Bevel:
      return {BevelWindowClass, 0};
    case ControlKind::Panel:
      return {PanelWindowClass, WS_CLIPCHILDREN};
    case ControlKind::ProgressBar:
      return {PROGRESS_CLASSA, 0};
    case ControlKind::StatusBar:
      // Placed and sized by its design, not docked by the control itself.
      return {STATUSCLASSNAMEA, CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER};
    case ControlKind::ComboBox:
      return {"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST};
    case ControlKind::ListBox:
      return {"LISTBOX", WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY};
    case ControlKind::Form:
    case ControlKind::MenuItem:
      break;
  }
  return {nullptr, 0};
}

DWORD LabelAlignmentStyle(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return SS_RIGHT;
    case taCenter:
      return SS_CENTER;
    case taLeftJustify:
      break;
  }
  return SS_LEFTNOWORDWRAP;
}

void ChangeStyle(HWND window, DWORD mask, DWORD bits) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
  const DWORD changed = (style & ~mask) | bits;
  if (changed != style) SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(changed));
}

// Repaint draws the window and everything on it at once, not at the next idle moment.
void RepaintNow(HWND window) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// A control that does not draw its own background (a transparent label) shows what lies below
// it, so that is drawn again whenever the control changes.
void InvalidateBelow(HWND window) {
  HWND parent = GetParent(window);
  RECT area;
  GetWindowRect(window, &area);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
  RedrawWindow(parent, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Redraw(const TControl& control, HWND window) {
  if (control.transparent) InvalidateBelow(window);
  InvalidateRect(window, nullptr, TRUE);
}

// The panels run from the left edge with their widths; the last one runs on to the right edge.
void RenderAllPanels(const TStatusBar& bar, HWND window) {
  std::vector<int> edges;
  int right = 0;
  for (const TStatusPanel& panel : bar.panels) {
    right += panel.width;
    edges.push_back(ToScreenPixels(right));
  }
  if (!edges.empty()) edges.back() = -1;
  SendMessageA(window, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  for (size_t i = 0; i < bar.panels.size(); ++i)
    SendMessageA(window, SB_SETTEXTA, i, reinterpret_cast<LPARAM>(bar.panels[i].text.c_str()));
}

// The text of the panel that changed, or every panel when the status bar names none.
void RenderPanelText(const TStatusBar& bar, HWND window) {
  const int index = bar.changedPanel;
  if (index < 0 || index >= static_cast<int>(bar.panels.size())) {
    RenderAllPanels(bar, window);
    return;
  }
  SendMessageA(window, SB_SETTEXTA, index,
               reinterpret_cast<LPARAM>(bar.panels[index].text.c_str()));
}

void PlaceControl(const TControl& control, HWND window) {
  const int height = control.height + (control.kind == ControlKind::ComboBox ? DropDownHeight : 0);
  SetWindowPos(window, nullptr, ToScreenPixels(control.left), ToScreenPixels(control.top),
               ToScreenPixels(control.width), ToScreenPixels(height),
               SWP_NOZORDER | SWP_NOACTIVATE);
  // A status bar placed anew lays out all its panels, the last to its new right edge.
  if (control.kind == ControlKind::StatusBar)
    RenderAllPanels(static_cast<const TStatusBar&>(control), window);
}

void RenderProgressBar(const TProgressBar& bar, HWND window, Property what) {
  switch (what) {
    case Property::Range:
    case Property::Position: {
      const int top = std::max(bar.min, bar.max);
      SendMessageA(window, PBM_SETRANGE32, bar.min, top);
      SendMessageA(window, PBM_SETPOS, std::clamp(bar.position, bar.min, top), 0);
      break;
    }
    case Property::State: {
      const WPARAM state = bar.state == pbsError    ? PBST_ERROR
                           : bar.state == pbsPaused ? PBST_PAUSED
                                                    : PBST_NORMAL;
      const COLORREF colour = bar.state == pbsError    ? RGB(224, 16, 16)
                              : bar.state == pbsPaused ? RGB(232, 208, 0)
                                                       : CLR_DEFAULT;
      SendMessageA(window, PBM_SETSTATE, state, 0);
      // A themed bar shows its state in the theme's colours; a bar that knows no states (older
      // common controls, Wine) shows it in the bar colour, which only an unthemed bar draws.
      // A class list that names no theme class turns the theme off for this bar alone.
      if (static_cast<WPARAM>(SendMessageA(window, PBM_GETSTATE, 0, 0)) != state) {
        const bool plain = bar.state != pbsNormal;
        SetWindowTheme(window, plain ? L" " : nullptr, plain ? L" " : nullptr);
        // Without its theme the bar needs the desktop's sunken edge to be seen when empty.
        const auto exStyle = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE));
        SetWindowLongPtrA(window, GWL_EXSTYLE,
                          plain ? exStyle | WS_EX_STATICEDGE : exStyle & ~WS_EX_STATICEDGE);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      }
      SendMessageA(window, PBM_SETBARCOLOR, 0, colour);
      break;
    }
    case Property::Smooth:
      ChangeStyle(window, PBS_SMOOTH, bar.smooth ? PBS_SMOOTH : 0);
      InvalidateRect(window, nullptr, TRUE);
      break;
    default:
      break;
  }
}

void RenderItems(const TControl& control, HWND window) {
  const bool combo = control.kind == ControlKind::ComboBox;
  const auto& items = combo ? static_cast<const TComboBox&>(control).items
                            : static_cast<const TListBox&>(control).items;
  const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT;
  const UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING;
  auto shown = static_cast<size_t>(SendMessageA(window, count, 0, 0));
  // Items are appended one at a time while a list fills; anything else refills it.
  if (shown > items.size() || shown + 1 < items.size() || items.empty()) {
    SendMessageA(window, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    shown = 0;
  }
  for (size_t i = shown; i < items.size(); ++i)
    SendMessageA(window, add, 0, reinterpret_cast<LPARAM>(items[i].c_str()));
  if (combo)
    SendMessageA(window, CB_SETCURSEL, static_cast<const TComboBox&>(control).itemIndex, 0);
  if (!combo) {
    SendMessageA(window, LB_SETITEMHEIGHT, 0,
                 ToScreenPixels(static_cast<const TListBox&>(control).itemHeight));
  }
}

// A status bar lays out its panels when it is placed.
constexpr Property EveryProperty[] = {
    Property::Font,  Property::Bounds, Property::Caption, Property::Alignment, Property::Range,
    Property::State, Property::Smooth, Property::Items,   Property::Enabled,   Property::Visible};

DWORD FormStyle(const TForm& form) {
  switch (form.borderStyle) {
    case bsDialog:
    case bsToolWindow:
      return WS_POPUP | WS_CAPTION | WS_SYSMENU;
    case bsSingle:
      break;
  }
  return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
         (form.maximizeBox ? WS_MAXIMIZEBOX : 0);
}

DWORD FormExStyle(const TForm& form) {
  // At full opacity a blended window looks like any other, so only a lower value layers it.
  const DWORD layered = form.alphaBlend && form.alphaBlendValue < 255 ? WS_EX_LAYERED : 0;
  switch (form.borderStyle) {
    case bsDialog:
      return WS_EX_DLGMODALFRAME | layered;
    case bsToolWindow:
      return WS_EX_TOOLWINDOW | layered;
    case bsSingle:
      break;
  }
  return layered;
}

// The window's outer rectangle for the form's position and client size.
RECT FormFrame(const TForm& form, bool withMenu) {
  RECT frame{0, 0, ToScreenPixels(form.clientWidth), ToScreenPixels(form.clientHeight)};
  AdjustWindowRectEx(&frame, FormStyle(form), withMenu, FormExStyle(form));
  OffsetRect(&frame, ToScreenPixels(form.left) - frame.left, ToScreenPixels(form.top) - frame.top);
  return frame;
}

void PlaceForm(const TForm& form, HWND window) {
  const RECT frame = FormFrame(form, GetMenu(window) != nullptr);
  SetWindowPos(window, nullptr, frame.left, frame.top, frame.right - frame.left,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void RenderFormStyle(const TForm& form, HWND window) {
  SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(FormStyle(form)));
  SetWindowLongPtrA(window, GWL_EXSTYLE, static_cast<LONG_PTR>(FormExStyle(form)));
  if (FormExStyle(form) & WS_EX_LAYERED)
    SetLayeredWindowAttributes(window, 0, static_cast<BYTE>(form.alphaBlendValue), LWA_ALPHA);
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  PlaceForm(form, window);
}

// The menu bar holds the shown items; each keeps the command id of its place among all items.
void BuildMenuBar(TForm& form, HWND window) {
  const std::vector<TMenuItem*> items = form.MenuItems();
  HMENU old = GetMenu(window);
  HMENU bar = nullptr;
  if (!items.empty()) {
    bar = CreateMenu();
    for (size_t i = 0; i < items.size(); ++i) {
      if (!items[i]->visible) continue;
      AppendMenuA(bar, MF_STRING | (items[i]->enabled ? MF_ENABLED : MF_GRAYED),
                  FirstMenuCommand + i, items[i]->caption.c_str());
    }
  }
  SetMenu(window, bar);
  if (old) DestroyMenu(old);
  DrawMenuBar(window);
}

}  // namespace

void* CreateControlWindow(TControl& control, void* parentWindow) {
  const NativeKind native = NativeKindOf(control);
  if (!native.windowClass) return nullptr;
  auto* parent = static_cast<HWND>(parentWindow);
  const auto position =
      std::find(control.parent->children.begin(), control.parent->children.end(), &control) -
      control.parent->children.begin();
  // The keyboard moves into a panel's controls as into the form's own.
  const DWORD exStyle = control.kind == ControlKind::Panel ? WS_EX_CONTROLPARENT : 0;
  HWND window = CreateWindowExA(exStyle, native.windowClass, "", WS_CHILD | native.style, 0, 0, 0,
                                0, parent, reinterpret_cast<HMENU>(FirstControlId + position),
                                GetModuleHandleA(nullptr), &control);
  if (!window) return nullptr;
  SetComponentOf(window, &control);
  // A bevel only frames what lies within it: it stays below the other controls.
  if (control.kind == ControlKind::Bevel)
    SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (Property what : EveryProperty) RenderProperty(control, window, what);
  return window;
}

void RenderProperty(TControl& control, void* nativeWindow, Property what) {
  auto* window = static_cast<HWND>(nativeWindow);
  switch (what) {
    case Property::Bounds:
      PlaceControl(control, window);
      break;
    case Property::Caption:
      if (control.kind == ControlKind::Button || control.kind == ControlKind::Label ||
          control.kind == ControlKind::Panel) {
        SetWindowTextA(window, control.caption.c_str());
        Redraw(control, window);
      }
      break;
    case Property::Visible:
      ShowWindow(window, control.visible ? SW_SHOWNA : SW_HIDE);
      break;
    case Property::Enabled:
      EnableWindow(window, control.enabled);
      break;
    case Property::Focus:
      SetFocus(window);
      break;
    case Property::Font:
      SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(control.font)), FALSE);
      Redraw(control, window);
      break;
    case Property::Color:
    case Property::Transparent:
      Redraw(control, window);
      break;
    case Property::Alignment:
      if (control.kind == ControlKind::Label) {
        ChangeStyle(window, SS_TYPEMASK, LabelAlignmentStyle(control.alignment));
        Redraw(control, window);
      }
      break;
    case Property::Position:
    case Property::Range:
    case Property::State:
    case Property::Smooth:
      if (control.kind == ControlKind::ProgressBar)
        RenderProgressBar(static_cast<TProgressBar&>(control), window, what);
      break;
    case Property::PanelText:
      if (control.kind == ControlKind::StatusBar)
        RenderPanelText(static_cast<TStatusBar&>(control), window);
      break;
    case Property::Items:
    case Property::ItemIndex:
      if (control.kind == ControlKind::ComboBox || control.kind == ControlKind::ListBox)
        RenderItems(control, window);
      break;
    case Property::Repaint:
      RepaintNow(window);
      break;
    case Property::Hint:
    case Property::BorderStyle:
    case Property::AutoSize:
      break;
  }
}

void* CreateFormWindow(TForm& form, void* ownerWindow) {
  // Made where the design puts it, so that its first move already reports the designed place.
  const RECT frame = FormFrame(form, !form.MenuItems().empty());
  HWND window =
      CreateWindowExA(FormExStyle(form), FormWindowClass, form.caption.c_str(), FormStyle(form),
                      frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                      static_cast<HWND>(ownerWindow), nullptr, GetModuleHandleA(nullptr), &form);
  if (!window) return nullptr;
  BuildMenuBar(form, window);
  RenderFormStyle(form, window);
  return window;
}

void RenderFormProperty(TForm& form, void* nativeWindow, Property what) {
  auto* window = static_cast<HWND>(nativeWindow);
  switch (what) {
    case Property::Caption:
      SetWindowTextA(window, form.caption.c_str());
      break;
    case Property::Bounds:
      PlaceForm(form, window);
      break;
    case Property::BorderStyle:
      RenderFormStyle(form, window);
      break;
    case Property::Color:
      InvalidateRect(window, nullptr, TRUE);
      break;
    case Property::Focus:
      SetActiveWindow(window);
      break;
    case Property::Repaint:
      RepaintNow(window);
      break;
    default:
      break;
  }
}

void RenderMenuItem(TMenuItem& item, void* formWindow, Property what) {
  auto* window = static_cast<HWND>(formWindow);
  TForm* form = item.Form();
  if (!form) return;
  const std::vector<TMenuItem*> items = form->MenuItems();
  const auto index = std::find(items.begin(), items.end(), &item) - items.begin();
  const UINT id = FirstMenuCommand + static_cast<UINT>(index);
  HMENU bar = GetMenu(window);
  switch (what) {
    case Property::Enabled:
      EnableMenuItem(bar, id, MF_BYCOMMAND | (item.enabled ? MF_ENABLED : MF_GRAYED));
      DrawMenuBar(window);
      break;
    case Property::Caption:
    case Property::Visible:
      BuildMenuBar(*form, window);
      break;
    default:
      break;
  }
}
