// The window, double-click label and status bar widgets of the Qt backend.
#include "forms/qt/qt_widgets.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMoveEvent>
#include <QVBoxLayout>
#include <algorithm>

FormWindow::FormWindow() : client(new QWidget) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(client);
}

QMenuBar* FormWindow::MenuBar() {
  if (!menuBar) {
    menuBar = new QMenuBar(this);
    layout()->setMenuBar(menuBar);
  }
  return menuBar;
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (!onCloseRequest) return;
  // The form hides its window itself when it closes; Qt must not close it behind its back.
  event->ignore();
  onCloseRequest();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter || event->isAutoRepeat() || !onReturn) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  onReturn();
}

void FormWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (onMoved) onMoved();
}

void PushButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter || event->isAutoRepeat()) {
    QPushButton::keyPressEvent(event);
    return;
  }
  if (isEnabled()) click();
  event->accept();
}

void DoubleClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  QLabel::mouseDoubleClickEvent(event);
  if (onDoubleClick) onDoubleClick();
}

void StatusBarWidget::SetPanels(const std::vector<int>& widths, const std::vector<QString>& texts) {
  while (panels.size() > widths.size()) {
    delete panels.back();
    panels.pop_back();
  }
  while (panels.size() < widths.size()) {
    auto* panel = new QLabel(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setTextFormat(Qt::PlainText);
    panel->setContentsMargins(2, 0, 2, 0);
    panel->show();
    panels.push_back(panel);
  }
  int left = 0;
  for (size_t i = 0; i < panels.size(); ++i) {
    // Each panel keeps a two-pixel gap to the next, like the desktop's status bar.
    const bool last = i + 1 == panels.size();
    const int panelWidth = last ? width() - left : widths[i] - 2;
    panels[i]->setGeometry(left, 2, std::max(panelWidth, 0), std::max(height() - 2, 0));
    if (i < texts.size()) panels[i]->setText(texts[i]);
    left += widths[i];
  }
}

void StatusBarWidget::SetPanelText(int index, const QString& text) {
  if (QLabel* panel = Panel(index)) panel->setText(text);
}

QLabel* StatusBarWidget::Panel(int index) const {
  return index >= 0 && index < PanelCount() ? panels[index] : nullptr;
}
