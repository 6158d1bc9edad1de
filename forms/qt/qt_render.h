// Rendering one component as a Qt widget: the widget of its kind, wired to the component's user
// events, and the drawing of every property of the component onto it.
#pragma once

#include <functional>

#include "forms/controls.h"

class QAction;
class QWidget;
class FormWindow;

// Runs a component's event handler the way the message loop does: an exception is shown, not
// passed on into Qt.
using HandlerRunner = std::function<void(const std::function<void()>&)>;

// The widget of a control on a form, already a child of parent; the form's own window is
// CreateFormWindow's.
QWidget* CreateControlWidget(TControl& control, QWidget* parent, const HandlerRunner& run);
FormWindow* CreateFormWindow(TForm& form, const HandlerRunner& run);
QAction* CreateMenuAction(TMenuItem& item, FormWindow& window, const HandlerRunner& run);

// Draws every property of the component; the form's position is MoveFormWindow's, so that
// redrawing never moves a window the user has moved.
void RenderControl(const TControl& control, QWidget& widget);
void RenderForm(const TForm& form, FormWindow& window);
void MoveFormWindow(const TForm& form, FormWindow& window);
// The application title, where the desktop's task bar reads it.
void ShowApplicationTitle(FormWindow& window);
void RenderMenuItem(const TMenuItem& item, QAction& action);
// The panel texts only, or one panel's when the status bar names the panel that changed.
void RenderPanelTexts(const TStatusBar& statusBar, QWidget& widget);
