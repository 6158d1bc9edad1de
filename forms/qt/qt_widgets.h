// Qt widgets for what Qt's own widgets lack here: a window whose close button asks its form and
// that reports its moves, buttons that Return presses, labels and images that report double clicks,
// and a status bar of panels.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <vector>

class QMenuBar;

// A form's window: an optional menu bar above a client area of the designed size.
class FormWindow : public QWidget {
 public:
  FormWindow();
  QWidget* client;
  QMenuBar* menuBar = nullptr;
  Qt::WindowFlags flagsApplied;
  QMenuBar* MenuBar();  // created on first use, above the client area
  // The window's close button runs this instead of closing, so the form decides.
  std::function<void()> onCloseRequest;
  // The user or the window manager moved the window; it is now at pos(), frame included.
  std::function<void()> onMoved;
  // Return or Enter that the focused control left to its window.
  std::function<void()> onReturn;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
};

// Return and Enter press the focused button, as Space does, in every window and not only in
// dialogs with a default button.
class PushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class DoubleClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> onDoubleClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class StatusBarWidget : public QFrame {
 public:
  using QFrame::QFrame;
  // Lays the panels out from the left edge with the given widths and sets their texts; the last
  // panel runs on to the bar's right edge, whatever its width.
  void SetPanels(const std::vector<int>& widths, const std::vector<QString>& texts);
  void SetPanelText(int index, const QString& text);
  QLabel* Panel(int index) const;
  int PanelCount() const { return static_cast<int>(panels.size()); }

 private:
  std::vector<QLabel*> panels;
};
