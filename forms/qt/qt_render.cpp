// Creating the widget of each component kind and drawing the component's properties onto it.
#include "forms/qt/qt_render.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "forms/application.h"
#include "forms/qt/qt_look.h"
#include "forms/qt/qt_widgets.h"

namespace {

// Text colours leave the disabled group to the style, so that a disabled button still looks
// disabled; backgrounds apply in every state.
void SetPaletteColor(QWidget& widget, QPalette::ColorRole role, TColor color) {
  QPalette palette = widget.palette();
  const bool text = role == QPalette::WindowText || role == QPalette::ButtonText;
  if (text) {
    palette.setColor(QPalette::Active, role, ToQColor(color));
    palette.setColor(QPalette::Inactive, role, ToQColor(color));
  } else {
    palette.setColor(role, ToQColor(color));
  }
  widget.setPalette(palette);
}

void RenderCommon(const TControl& control, QWidget& widget) {
  widget.setFont(ToQFont(control.font));
  widget.setEnabled(control.enabled);
  widget.setVisible(control.visible);
}

void RenderLabel(const TControl& control, QLabel& label) {
  label.setText(ToQString(control.caption));
  label.setAlignment(ToQtAlignment(control.alignment));
  SetPaletteColor(label, QPalette::WindowText, control.font.color);
  SetPaletteColor(label, QPalette::Window, control.color);
  label.setAutoFillBackground(!control.transparent);
}

void RenderImage(const TImage& image, QLabel& label) {
  QPixmap picture(ToQString(":/logos/" + image.picture));
  if (!picture.isNull() && image.stretch) {
    picture = picture.scaled(label.size(),
                             image.proportional ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
  }
  label.setPixmap(picture);
  label.setAlignment(image.center || image.proportional ? Qt::AlignCenter
                                                        : Qt::AlignLeft | Qt::AlignTop);
  label.setAutoFillBackground(!image.transparent);
}

void RenderPanel(const TPanel& panel, QFrame& frame) {
  const int bevels = (panel.bevelOuter != bvNone) + (panel.bevelInner != bvNone);
  frame.setFrameShape(bevels + panel.singleBorder ? QFrame::Panel : QFrame::NoFrame);
  frame.setFrameShadow(panel.bevelOuter == bvRaised ? QFrame::Raised : QFrame::Sunken);
  frame.setLineWidth(bevels + panel.singleBorder);
  SetPaletteColor(frame, QPalette::Window, panel.color);
  frame.setAutoFillBackground(true);
}

void RenderProgressBar(const TProgressBar& bar, QProgressBar& widget) {
  widget.setRange(bar.min, std::max(bar.min, bar.max));
  // Qt ignores a value outside the range where the desktop bar pins it to the nearer end.
  widget.setValue(std::clamp(bar.position, bar.min, std::max(bar.min, bar.max)));
  // Setting a style sheet restyles the widget, too slow for every step of an update.
  const QString style = ProgressBarStyle(bar.state, bar.smooth);
  if (widget.styleSheet() != style) widget.setStyleSheet(style);
}

void RenderComboBox(const TComboBox& combo, QComboBox& widget) {
  QStringList items;
  for (const std::string& item : combo.items) items << ToQString(item);
  QStringList shown;
  for (int i = 0; i < widget.count(); ++i) shown << widget.itemText(i);
  if (items != shown) {
    widget.clear();
    widget.addItems(items);
  }
  widget.setCurrentIndex(combo.itemIndex);
}

void RenderListBox(const TListBox& list, QListWidget& widget) {
  widget.clear();
  for (const std::string& text : list.items) {
    auto* item = new QListWidgetItem(ToQString(text), &widget);
    item->setSizeHint(QSize(0, list.itemHeight));
  }
}

void RenderStatusPanels(const TStatusBar& statusBar, StatusBarWidget& bar) {
  std::vector<int> widths;
  std::vector<QString> texts;
  for (const TStatusPanel& panel : statusBar.panels) {
    widths.push_back(panel.width);
    texts.push_back(ToQString(panel.text));
  }
  bar.SetPanels(widths, texts);
}

Qt::WindowFlags FormWindowFlags(const TForm& form) {
  const Qt::WindowFlags frame = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  switch (form.borderStyle) {
    case bsDialog:
      return Qt::Dialog | frame;
    case bsToolWindow:
      return Qt::Tool | frame;
    case bsSingle:
      break;
  }
  Qt::WindowFlags flags = Qt::Window | frame | Qt::WindowMinimizeButtonHint;
  if (form.maximizeBox) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

}  // namespace

QWidget* CreateControlWidget(TControl& control, QWidget* parent) {
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::Button: {
      auto* button = new PushButton(parent);
      auto& component = static_cast<TButton&>(control);
      QObject::connect(button, &QPushButton::clicked,
                       [&component] { RunHandler([&component] { component.Click(); }); });
      widget = button;
      break;
    }
    case ControlKind::Label: {
      auto* label = new DoubleClickLabel(parent);
      label->setTextFormat(Qt::PlainText);
      auto& component = static_cast<TLabel&>(control);
      label->onDoubleClick = [&component] { RunHandler([&component] { component.DblClick(); }); };
      widget = label;
      break;
    }
    case ControlKind::Image: {
      auto* label = new DoubleClickLabel(parent);
      auto& component = static_cast<TImage&>(control);
      label->onDoubleClick = [&component] {
        if (component.onDblClick) RunHandler(component.onDblClick);
      };
      widget = label;
      break;
    }
    case ControlKind::Bevel: {
      auto* frame = new QFrame(parent);
      frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
      widget = frame;
      break;
    }
    case ControlKind::Panel:
      widget = new QFrame(parent);
      break;
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      widget = bar;
      break;
    }
    case ControlKind::StatusBar:
      widget = new StatusBarWidget(parent);
      break;
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(parent);
      auto& component = static_cast<TComboBox&>(control);
      QObject::connect(combo, &QComboBox::activated, [&component](int index) {
        RunHandler([&component, index] { component.SetItemIndex(index); });
      });
      widget = combo;
      break;
    }
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
      list->setUniformItemSizes(true);
      widget = list;
      break;
    }
    case ControlKind::Form:
    case ControlKind::MenuItem:
      return nullptr;
  }
  widget->setObjectName(ToQString(control.name));
  return widget;
}

FormWindow* CreateFormWindow(TForm& form) {
  auto* window = new FormWindow;
  window->setObjectName(ToQString(form.name));
  window->onCloseRequest = [&form] { RunHandler([&form] { form.Close(); }); };
  window->onReturn = [&form] { RunHandler([&form] { form.ReturnPressed(); }); };
  // Left and Top say where the window is on screen, also after the user has moved it; nothing
  // needs redrawing for that.
  window->onMoved = [&form, window] {
    form.left = window->x();
    form.top = window->y();
  };
  return window;
}

QAction* CreateMenuAction(TMenuItem& item, FormWindow& window) {
  QAction* action = window.MenuBar()->addAction(ToQString(item.caption));
  action->setObjectName(ToQString(item.name));
  QObject::connect(action, &QAction::triggered, [&item] { RunHandler([&item] { item.Click(); }); });
  return action;
}

void RenderControl(const TControl& control, QWidget& widget) {
  widget.setGeometry(control.left, control.top, control.width, control.height);
  switch (control.kind) {
    case ControlKind::Button: {
      auto& button = static_cast<QPushButton&>(widget);
      button.setText(ToQString(control.caption));
      SetPaletteColor(button, QPalette::ButtonText, control.font.color);
      break;
    }
    case ControlKind::Label:
      RenderLabel(control, static_cast<QLabel&>(widget));
      break;
    case ControlKind::Image:
      RenderImage(static_cast<const TImage&>(control), static_cast<QLabel&>(widget));
      break;
    case ControlKind::Panel:
      RenderPanel(static_cast<const TPanel&>(control), static_cast<QFrame&>(widget));
      break;
    case ControlKind::ProgressBar:
      RenderProgressBar(static_cast<const TProgressBar&>(control),
                        static_cast<QProgressBar&>(widget));
      break;
    case ControlKind::StatusBar:
      RenderStatusPanels(static_cast<const TStatusBar&>(control),
                         static_cast<StatusBarWidget&>(widget));
      break;
    case ControlKind::ComboBox:
      RenderComboBox(static_cast<const TComboBox&>(control), static_cast<QComboBox&>(widget));
      break;
    case ControlKind::ListBox:
      RenderListBox(static_cast<const TListBox&>(control), static_cast<QListWidget&>(widget));
      break;
    case ControlKind::Bevel:
    case ControlKind::Form:
    case ControlKind::MenuItem:
      break;
  }
  RenderCommon(control, widget);
}

void RenderPanelTexts(const TStatusBar& statusBar, QWidget& widget) {
  auto& bar = static_cast<StatusBarWidget&>(widget);
  const int changed = statusBar.changedPanel;
  if (changed >= 0 && changed < bar.PanelCount()) {
    bar.SetPanelText(changed, ToQString(statusBar.PanelText(changed)));
  } else {
    RenderStatusPanels(statusBar, bar);
  }
}

void RenderForm(const TForm& form, FormWindow& window) {
  const Qt::WindowFlags flags = FormWindowFlags(form);
  if (window.flagsApplied != flags) {
    // Changing the flags hides a window, so it is shown again when it was on screen.
    const bool shown = window.isVisible();
    window.setWindowFlags(flags);
    window.flagsApplied = flags;
    if (shown) window.show();
  }
  window.setWindowTitle(ToQString(form.caption));
  ShowApplicationTitle(window);
  window.client->setFixedSize(form.clientWidth, form.clientHeight);
  window.setFont(ToQFont(form.font));
  SetPaletteColor(window, QPalette::Window, form.color);
  window.setAutoFillBackground(true);
  window.setWindowOpacity(form.alphaBlend ? form.alphaBlendValue / 255.0 : 1.0);
}

// A desktop task bar labels a window by its icon name (_NET_WM_ICON_NAME on X11), which falls back
// to the window title only when unset: so the program's windows carry the application title there
// and keep their own captions.
void ShowApplicationTitle(FormWindow& window) {
  window.setWindowIconText(ToQString(Application.title));
}

void MoveFormWindow(const TForm& form, FormWindow& window) {
  window.move(form.left, form.top);
}

void RenderMenuItem(const TMenuItem& item, QAction& action) {
  action.setText(ToQString(item.caption));
  action.setVisible(item.visible);
  action.setEnabled(item.enabled);
}
