// The window classes of the Win32 backend (forms, panels, images and bevels, drawn by us) and the
// one window procedure that hands the user's actions on every control back to its component.
#pragma once

#include "forms/controls.h"

extern const char* const FormWindowClass;
extern const char* const PanelWindowClass;
extern const char* const ImageWindowClass;
extern const char* const BevelWindowClass;

// The hidden-away window that carries the application title in the task bar and owns the forms'
// windows: zero-sized, off the screen, visible once the main form is. Activating it activates the
// form last active; minimising the main form minimises it, which hides the forms with it.
void* CreateApplicationWindow();
// Whether a window (an HWND) is a form's window of this backend.
bool IsFormWindow(void* window);

// Registers the classes, once per process, before the backend makes its first window.
void RegisterWindowClasses();

// Puts the keyboard on the form's active control, else on the first control that takes it, unless
// a control of the form's window (an HWND) has it already: Return then presses the focused button.
void FocusFormControl(TForm& form, void* window);

// The component that a window (an HWND) draws, or null once it was let go.
TControl* ComponentOf(void* window);
void SetComponentOf(void* window, TControl* control);

// Posted to the application window when a question that does not hold its caller is answered:
// the answer as wParam, the AnswerHandler it goes to (owned by the message) as lParam.
constexpr unsigned AnsweredMessage = 0x8000 + 1;  // WM_APP + 1

// The n-th item of a form's menu bar (TForm::MenuItems) has the command id FirstMenuCommand + n.
constexpr unsigned FirstMenuCommand = 100;
