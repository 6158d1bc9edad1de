// Rendering the window components as Win32 windows: the native control of each kind, the form's
// top-level window with its menu bar, and the drawing of each property onto them. Windows are
// passed as opaque handles (HWND).
#pragma once

#include "forms/controls.h"

// The window of a control, a child of the parent window, with every property drawn; null for a
// menu item, which lives in its form's menu bar.
void* CreateControlWindow(TControl& control, void* parentWindow);
// The hidden top-level window of a form, owned by ownerWindow (may be null), with its menu bar.
void* CreateFormWindow(TForm& form, void* ownerWindow);

// Draws one property of a control (not a form) onto its window.
void RenderProperty(TControl& control, void* window, Property what);
// Draws one property of a form onto its window; showing and hiding are the backend's.
void RenderFormProperty(TForm& form, void* window, Property what);
// Draws one property of a menu item onto the menu bar of its form's window.
void RenderMenuItem(TMenuItem& item, void* formWindow, Property what);
