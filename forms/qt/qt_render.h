// Rendering one component as a Qt widget: the widget of its kind, wired to the component's user
// events, and the drawing of every property of the component onto it.
#pragma once

#include "forms/controls.h"

class QAction;
class QWidget;
class FormWindow;

// The widget of a control on a form, already a child of parent; the form's own window is
// CreateFormWindow's.
QWidget* CreateControlWidget(TControl& control, QWidget* parent);
FormWindow* CreateFormWindow(TForm& form);
QAction* CreateMenuAction(TMenuItem& item, FormWindow& window);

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
