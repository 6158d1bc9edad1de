// The window procedure of the backend's own classes, which also receives the notifications of the
// native controls placed on forms and panels: clicks, double clicks, choices, colours and moves.
#include "forms/win32/window_proc_win32.h"

#include <windows.h>

#include <memory>
#include <string>

#include "forms/application.h"
#include "forms/win32/look_win32.h"
#include "forms/win32/picture_win32.h"

const char* const FormWindowClass = "KestrelForm";
const char* const PanelWindowClass = "KestrelPanel";
const char* const ImageWindowClass = "KestrelImage";
const char* const BevelWindowClass = "KestrelBevel";
const char* const ApplicationWindowClass = "KestrelApplication";

namespace {

void Command(TControl& source, HWND sourceWindow, int code) {
  switch (source.kind) {
    case ControlKind::Button:
      if (code == BN_CLICKED) RunHandler([&source] { static_cast<TButton&>(source).Click(); });
      break;
    case ControlKind::Label:
      if (code == STN_DBLCLK) RunHandler([&source] { static_cast<TLabel&>(source).DblClick(); });
      break;
    case ControlKind::ComboBox:
      if (code == CBN_SELCHANGE) {
        const auto chosen = static_cast<int>(SendMessageA(sourceWindow, CB_GETCURSEL, 0, 0));
        RunHandler([&source, chosen] { static_cast<TComboBox&>(source).SetItemIndex(chosen); });
      }
      break;
    default:
      break;
  }
}

void MenuCommand(TControl* window, unsigned id) {
  if (!window || window->kind != ControlKind::Form || id < FirstMenuCommand) return;
  const std::vector<TMenuItem*> items = static_cast<TForm&>(*window).MenuItems();
  const size_t index = id - FirstMenuCommand;
  if (index < items.size()) RunHandler([item = items[index]] { item->Click(); });
}

LRESULT StaticColors(HDC context, HWND control) {
  TControl* label = ComponentOf(control);
  if (!label || label->kind != ControlKind::Label) return 0;
  SetTextColor(context, ColorRefOf(label->font.color));
  if (label->transparent) {
    SetBkMode(context, TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  }
  SetBkColor(context, ColorRefOf(label->color));
  return reinterpret_cast<LRESULT>(BrushOf(label->color));
}

// The area around a button takes the colour of what it sits on.
LRESULT ButtonColors(HWND window) {
  TControl* below = ComponentOf(window);
  return reinterpret_cast<LRESULT>(BrushOf(below ? below->color : clBtnFace));
}

UINT EdgeOf(TBevelCut cut) {
  return cut == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENINNER;
}

void PaintPanel(const TPanel& panel, HDC context, RECT area) {
  // A single border is the desktop's sunken client edge around the bevels.
  if (panel.singleBorder) DrawEdge(context, &area, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (panel.bevelOuter != bvNone) {
    DrawEdge(context, &area, panel.bevelOuter == bvRaised ? BDR_RAISEDOUTER : BDR_SUNKENOUTER,
             BF_RECT | BF_ADJUST);
  }
  if (panel.bevelInner != bvNone) DrawEdge(context, &area, EdgeOf(panel.bevelInner), BF_RECT);
}

void Paint(HWND window, TControl& control) {
  PAINTSTRUCT paint;
  HDC context = BeginPaint(window, &paint);
  RECT area;
  GetClientRect(window, &area);
  switch (control.kind) {
    case ControlKind::Panel:
      PaintPanel(static_cast<TPanel&>(control), context, area);
      break;
    case ControlKind::Bevel:
      // A lowered box: shadow at the top and left, light at the bottom and right.
      DrawEdge(context, &area, BDR_SUNKENOUTER, BF_RECT);
      break;
    case ControlKind::Image:
      DrawPicture(static_cast<TImage&>(control), context, area.right, area.bottom);
      break;
    default:
      break;
  }
  EndPaint(window, &paint);
}

bool EraseBackground(HWND window, TControl& control, HDC context) {
  const bool filled = control.kind == ControlKind::Form || control.kind == ControlKind::Panel ||
                      (control.kind == ControlKind::Image && !control.transparent);
  if (!filled) return true;  // drawn over what lies below
  RECT area;
  GetClientRect(window, &area);
  FillRect(context, &area, static_cast<HBRUSH>(BrushOf(control.color)));
  return true;
}

// Left and Top say where the form is on screen, also after the user has moved it.
void FormMoved(HWND window, TForm& form) {
  RECT frame;
  if (!GetWindowRect(window, &frame)) return;
  form.left = ToDesignPixels(frame.left);
  form.top = ToDesignPixels(frame.top);
}

// The program's texts are single-byte texts in the system's code page.
std::wstring WideText(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                        wide.data(), static_cast<int>(wide.size()));
  wide.resize(count > 0 ? static_cast<size_t>(count) : 0);
  return wide;
}

// While the form gives a reason the session must wait: the desktop shows the reason with the
// program's name to the user who ends the session.
LRESULT QueryEndSession(HWND window, const TForm& form) {
  const std::string reason = form.SessionEndBlock();
  if (reason.empty()) {
    ShutdownBlockReasonDestroy(window);
    return TRUE;
  }
  ShutdownBlockReasonCreate(window, WideText(reason).c_str());
  return FALSE;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetComponentOf(window, static_cast<TControl*>(create->lpCreateParams));
  }
  TControl* control = ComponentOf(window);
  if (!control) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      if (lParam == 0) {
        if (HIWORD(wParam) == 0) MenuCommand(control, LOWORD(wParam));
        return 0;
      }
      if (TControl* source = ComponentOf(reinterpret_cast<HWND>(lParam)))
        Command(*source, reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      if (LRESULT brush =
              StaticColors(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
        return brush;
      break;
    case WM_CTLCOLORBTN:
      return ButtonColors(window);
    case WM_ERASEBKGND:
      return EraseBackground(window, *control, reinterpret_cast<HDC>(wParam));
    case WM_PAINT:
      if (control->kind == ControlKind::Form) break;
      Paint(window, *control);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (control->kind == ControlKind::Image) {
        auto& image = static_cast<TImage&>(*control);
        if (image.onDblClick) RunHandler(image.onDblClick);
        return 0;
      }
      break;
    case WM_CLOSE:
      // The form decides: its Close runs the handler and hides the window.
      if (control->kind == ControlKind::Form) {
        RunHandler([control] { static_cast<TForm*>(control)->Close(); });
        return 0;
      }
      break;
    case WM_MOVE:
      if (control->kind == ControlKind::Form) FormMoved(window, static_cast<TForm&>(*control));
      break;
    case WM_ACTIVATE:
      // A form that becomes active again (after a message box, a dialog, another program) gives
      // the keyboard back to its control, where the desktop would leave it on the bare window.
      if (control->kind == ControlKind::Form && LOWORD(wParam) != WA_INACTIVE) {
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        FocusFormControl(static_cast<TForm&>(*control), window);
        return result;
      }
      break;
    case WM_QUERYENDSESSION:
      if (control == Application.mainForm) return QueryEndSession(window, *Application.mainForm);
      break;
    case WM_ENDSESSION:
      if (control == Application.mainForm && wParam)
        RunHandler([control] { static_cast<TForm*>(control)->EndSession(); });
      return 0;
    case WM_SYSCOMMAND:
      if (control->kind == ControlKind::Form && (wParam & 0xFFF0) == SC_MINIMIZE &&
          control == Application.mainForm) {
        if (HWND owner = GetWindow(window, GW_OWNER)) {
          ShowWindow(owner, SW_MINIMIZE);
          return 0;
        }
      }
      break;
    case WM_NCHITTEST:
      // Clicks go through a bevel to the labels it frames.
      if (control->kind == ControlKind::Bevel) return HTTRANSPARENT;
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_ACTIVATE:
      if (message == WM_SETFOCUS || LOWORD(wParam) != WA_INACTIVE) {
        HWND last = GetLastActivePopup(window);
        if (last != window && IsWindowVisible(last)) SetActiveWindow(last);
      }
      return 0;
    case AnsweredMessage: {
      const std::unique_ptr<AnswerHandler> answered(reinterpret_cast<AnswerHandler*>(lParam));
      RunHandler([&] { (*answered)(static_cast<int>(wParam)); });
      return 0;
    }
    case WM_CLOSE:
      // Closing the task bar's button closes the main form, which ends the program.
      if (TForm* main = Application.mainForm) RunHandler([main] { main->Close(); });
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void AddWindowClass(const char* name, UINT style, HICON icon, WNDPROC procedure = WindowProcedure) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = style;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hIcon = icon;
  windowClass.lpszClassName = name;
  RegisterClassExA(&windowClass);
}

}  // namespace

void RegisterWindowClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  // The program's icon resource, when it carries one, marks its windows.
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
  AddWindowClass(FormWindowClass, 0, icon);
  AddWindowClass(ApplicationWindowClass, 0, icon, ApplicationProcedure);
  AddWindowClass(PanelWindowClass, 0, nullptr);
  AddWindowClass(ImageWindowClass, CS_DBLCLKS, nullptr);
  AddWindowClass(BevelWindowClass, 0, nullptr);
}

void* CreateApplicationWindow() {
  return CreateWindowExA(0, ApplicationWindowClass, Application.title.c_str(),
                         WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, -32000, -32000, 0, 0,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

bool IsFormWindow(void* window) {
  char name[32] = "";
  return GetClassNameA(static_cast<HWND>(window), name, sizeof name) > 0 &&
         lstrcmpA(name, FormWindowClass) == 0;
}

TControl* ComponentOf(void* window) {
  return reinterpret_cast<TControl*>(GetWindowLongPtrA(static_cast<HWND>(window), GWLP_USERDATA));
}

void FocusFormControl(TForm& form, void* window) {
  auto* formWindow = static_cast<HWND>(window);
  HWND focused = GetFocus();
  if (focused && IsChild(formWindow, focused)) return;
  if (form.activeControl && form.activeControl->visible && form.activeControl->enabled) {
    form.activeControl->SetFocus();
    return;
  }
  if (HWND first = GetNextDlgTabItem(formWindow, nullptr, FALSE)) SetFocus(first);
}

void SetComponentOf(void* window, TControl* control) {
  SetWindowLongPtrA(static_cast<HWND>(window), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
}
