// The Win32 backend: form windows built on first show, property changes passed to the native
// controls, the message loop with the dialog keys, message boxes, text measuring and the title.
#include <windows.h>
// The common controls need the types of windows.h first.
#include <commctrl.h>

#include <thread>
#include <utility>

#include "forms/win32/backend_win32.h"
#include "forms/win32/look_win32.h"
#include "forms/win32/picture_win32.h"
#include "forms/win32/render_win32.h"
#include "forms/win32/window_proc_win32.h"

// The desktop would activate the hidden application window that owns the forms: the main form
// takes the keyboard back instead, with the control that had it.
void Win32FormsBackend::ReturnToMainForm(const TForm& hidden) {
  TForm* main = Application.mainForm;
  if (!main || main == &hidden || !main->visible) return;
  auto* mainWindow = static_cast<HWND>(WindowOf(*main));
  if (!mainWindow) return;
  SetActiveWindow(mainWindow);
  FocusFormControl(*main, mainWindow);
}

Win32FormsBackend::Win32FormsBackend() {
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterWindowClasses();
  applicationWindow = CreateApplicationWindow();
}

Win32FormsBackend::~Win32FormsBackend() {
  // The windows let go of their components first: the forms may be gone before the last
  // messages of their windows arrive.
  for (auto& [control, window] : windows) SetComponentOf(window, nullptr);
  for (auto& [control, window] : windows)
    if (control->kind == ControlKind::Form) DestroyWindow(static_cast<HWND>(window));
  if (applicationWindow) DestroyWindow(static_cast<HWND>(applicationWindow));
  ReleasePictures();
  ReleaseLookObjects();
}

void* Win32FormsBackend::WindowOf(const TControl& control) const {
  auto found = windows.find(&control);
  return found == windows.end() ? nullptr : found->second;
}

void* Win32FormsBackend::Realize(TForm& form) {
  if (void* window = WindowOf(form)) return window;
  void* window = CreateFormWindow(form, applicationWindow);
  if (!window) return nullptr;
  windows[&form] = window;
  AddControls(form, window);
  return window;
}

void Win32FormsBackend::AddControls(TControl& parent, void* parentWindow) {
  for (TControl* child : parent.children) {
    if (child->kind == ControlKind::MenuItem) {
      windows[child] = parentWindow;  // its form's window, which holds the menu bar
      continue;
    }
    void* window = CreateControlWindow(*child, parentWindow);
    if (!window) continue;
    windows[child] = window;
    AddControls(*child, window);
  }
}

void Win32FormsBackend::Changed(TControl& control, Property what) {
  if (control.kind == ControlKind::Form) {
    FormChanged(static_cast<TForm&>(control), what);
    return;
  }
  void* window = WindowOf(control);
  if (!window) return;  // drawn from its properties when its form is first shown
  if (control.kind == ControlKind::MenuItem) {
    RenderMenuItem(static_cast<TMenuItem&>(control), window, what);
    return;
  }
  RenderProperty(control, window, what);
}

void Win32FormsBackend::FormChanged(TForm& form, Property what) {
  if (what == Property::Visible && form.visible) {
    auto* window = static_cast<HWND>(Realize(form));
    if (!window) return;
    if (&form == Application.mainForm)
      ShowWindow(static_cast<HWND>(applicationWindow), SW_SHOWNOACTIVATE);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    FocusFormControl(form, window);
    return;
  }
  void* window = WindowOf(form);
  if (!window) return;
  if (what == Property::Visible) {
    const bool wasActive = GetActiveWindow() == static_cast<HWND>(window);
    ShowWindow(static_cast<HWND>(window), SW_HIDE);
    if (wasActive) ReturnToMainForm(form);
    return;
  }
  RenderFormProperty(form, window, what);
}

// Keys that move between controls or press a button by its underlined letter work in every form,
// and Return presses the focused button.
void Win32FormsBackend::Dispatch(const void* message) {
  const auto* msg = static_cast<const MSG*>(message);
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && msg->hwnd) {
    const TControl* focused = ComponentOf(msg->hwnd);
    if (focused && focused->kind == ControlKind::Button &&
        IsFormWindow(GetAncestor(msg->hwnd, GA_ROOT))) {
      SendMessageA(msg->hwnd, BM_CLICK, 0, 0);
      return;
    }
  }
  HWND root = msg->hwnd ? GetAncestor(msg->hwnd, GA_ROOT) : nullptr;
  if (root && IsFormWindow(root) && IsDialogMessageA(root, const_cast<MSG*>(msg))) return;
  TranslateMessage(msg);
  DispatchMessageA(msg);
}

void Win32FormsBackend::ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) Dispatch(&msg);
}

int Win32FormsBackend::ShowMessageBox(const std::string& text, const std::string& caption,
                                      unsigned flags) {
  return MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), flags);
}

// The box runs in a thread of its own, so that this thread's message processing, and the run
// that does it, go on while the operator reads; its owner form takes no input meanwhile. The
// answer comes back as a message to the application window.
void Win32FormsBackend::AskMessageBox(const std::string& text, const std::string& caption,
                                      unsigned flags, TForm* owner, AnswerHandler answered) {
  HWND ownerWindow = owner != nullptr ? static_cast<HWND>(WindowOf(*owner)) : GetActiveWindow();
  HWND answerWindow = static_cast<HWND>(applicationWindow);
  auto* handler = new AnswerHandler(std::move(answered));
  std::thread([=] {
    const int answer = MessageBoxA(ownerWindow, text.c_str(), caption.c_str(), flags);
    if (!PostMessageA(answerWindow, AnsweredMessage, static_cast<WPARAM>(answer),
                      reinterpret_cast<LPARAM>(handler))) {
      delete handler;  // the program is ending: nobody waits for the answer
    }
  }).detach();
}

void Win32FormsBackend::ShowException(const std::string& message) {
  ShowMessageBox(message, Application.title, MB_OK | MB_ICONERROR);
}

void Win32FormsBackend::RunMessageLoop(TForm& mainForm) {
  if (!mainForm.visible) return;  // closed before the loop began
  loopEnded = false;
  MSG msg;
  while (!loopEnded && GetMessageA(&msg, nullptr, 0, 0) > 0) Dispatch(&msg);
}

void Win32FormsBackend::MainFormClosed() {
  loopEnded = true;
  // Wakes the loop's wait for the next message.
  PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

// A label draws its text from its left edge, in a line of the font's height, with no margins.
std::optional<TextExtent> Win32FormsBackend::MeasureText(const std::string& text,
                                                         const TFont& font) {
  HDC screen = GetDC(nullptr);
  if (!screen) return std::nullopt;
  HGDIOBJ previous = SelectObject(screen, FontOf(font));
  SIZE size{};
  TEXTMETRICA metrics{};
  GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &size);
  GetTextMetricsA(screen, &metrics);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  return TextExtent{ToDesignPixels(size.cx), ToDesignPixels(metrics.tmHeight)};
}

void Win32FormsBackend::TitleChanged() {
  if (applicationWindow)
    SetWindowTextA(static_cast<HWND>(applicationWindow), Application.title.c_str());
}
