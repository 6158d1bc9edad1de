// The Qt backend: form windows built on first show, property changes passed to the widgets, the
// message loop, message boxes and the display of exceptions from event handlers.
#include "forms/qt/qt_backend.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QMessageBox>
#include <cmath>

#include "forms/qt/qt_look.h"
#include "forms/qt/qt_render.h"
#include "forms/qt/qt_widgets.h"

namespace {

constexpr unsigned ButtonsMask = 0x0F;
constexpr unsigned IconMask = 0xF0;

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & IconMask) {
    case 0x10:
      return QMessageBox::Critical;
    case 0x20:
      return QMessageBox::Question;
    case 0x30:
      return QMessageBox::Warning;
    case 0x40:
      return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QtFormsBackend::QtFormsBackend() {
  SubstituteDesignFonts();
}

QtFormsBackend::~QtFormsBackend() {
  for (auto& [form, window] : windows) delete window;
}

QWidget* QtFormsBackend::WidgetOf(const TControl& control) const {
  auto found = widgets.find(&control);
  return found == widgets.end() ? nullptr : found->second;
}

QAction* QtFormsBackend::ActionOf(const TMenuItem& item) const {
  auto found = actions.find(&item);
  return found == actions.end() ? nullptr : found->second;
}

FormWindow& QtFormsBackend::Realize(TForm& form) {
  auto found = windows.find(&form);
  if (found != windows.end()) return *found->second;
  FormWindow* window = CreateFormWindow(form);
  windows[&form] = window;
  widgets[&form] = window;
  RenderForm(form, *window);
  MoveFormWindow(form, *window);
  for (TMenuItem* item : form.MenuItems()) {
    QAction* action = CreateMenuAction(*item, *window);
    actions[item] = action;
    RenderMenuItem(*item, *action);
  }
  AddControls(form, window->client);
  return *window;
}

void QtFormsBackend::AddControls(TControl& parent, QWidget* area) {
  for (TControl* child : parent.children) {
    QWidget* widget = CreateControlWidget(*child, area);
    if (!widget) continue;
    widgets[child] = widget;
    RenderControl(*child, *widget);
    AddControls(*child, widget);
  }
}

void QtFormsBackend::Changed(TControl& control, Property what) {
  if (control.kind == ControlKind::Form) {
    FormChanged(static_cast<TForm&>(control), what);
    return;
  }
  if (control.kind == ControlKind::MenuItem) {
    if (QAction* action = ActionOf(static_cast<TMenuItem&>(control)))
      RenderMenuItem(static_cast<TMenuItem&>(control), *action);
    return;
  }
  QWidget* widget = WidgetOf(control);
  if (!widget) return;  // drawn from its properties when its form is first shown
  switch (what) {
    case Property::Focus:
      widget->setFocus();
      break;
    case Property::Repaint:
      widget->repaint();
      break;
    case Property::PanelText:
      RenderPanelTexts(static_cast<TStatusBar&>(control), *widget);
      break;
    default:
      RenderControl(control, *widget);
  }
}

void QtFormsBackend::FormChanged(TForm& form, Property what) {
  if (what == Property::Visible && form.visible) {
    FormWindow& window = Realize(form);
    window.show();
    window.raise();
    window.activateWindow();
    // The focused control shows its focus frame from the start, not only once Tab was used.
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    return;
  }
  auto found = windows.find(&form);
  if (found == windows.end()) return;
  FormWindow& window = *found->second;
  switch (what) {
    case Property::Visible:
      window.hide();
      break;
    case Property::Bounds:
      RenderForm(form, window);
      MoveFormWindow(form, window);
      break;
    case Property::Focus:
      window.activateWindow();
      break;
    case Property::Repaint:
      window.repaint();
      break;
    default:
      RenderForm(form, window);
  }
}

void QtFormsBackend::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int QtFormsBackend::ShowMessageBox(const std::string& text, const std::string& caption,
                                   unsigned flags) {
  const bool yesNo = (flags & ButtonsMask) == MessageBoxYesNo;
  QMessageBox box(IconOf(flags), ToQString(caption), ToQString(text),
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
  if (yesNo)
    box.setDefaultButton(flags & MessageBoxSecondDefault ? QMessageBox::No : QMessageBox::Yes);
  if (flags & MessageBoxOnTop) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  const int answer = box.exec();
  if (!yesNo) return MessageAnswerOk;
  return answer == QMessageBox::Yes ? MessageAnswerYes : MessageAnswerNo;
}

// Window-modal over its form, centred on it: the run behind it goes on in the form's own message
// processing, and the answer comes when the operator gives it.
void QtFormsBackend::AskMessageBox(const std::string& text, const std::string& caption,
                                   unsigned flags, TForm* owner, AnswerHandler answered) {
  const bool yesNo = (flags & ButtonsMask) == MessageBoxYesNo;
  QWidget* parent = owner != nullptr ? WidgetOf(*owner) : nullptr;
  auto* box = new QMessageBox(IconOf(flags), ToQString(caption), ToQString(text),
                              yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  if (yesNo)
    box->setDefaultButton(flags & MessageBoxSecondDefault ? QMessageBox::No : QMessageBox::Yes);
  if (flags & MessageBoxOnTop) box->setWindowFlag(Qt::WindowStaysOnTopHint);
  QObject::connect(box, &QMessageBox::finished, box, [box, yesNo, answered](int) {
    if (!yesNo) {
      answered(MessageAnswerOk);
      return;
    }
    const bool yes = box->standardButton(box->clickedButton()) == QMessageBox::Yes;
    answered(yes ? MessageAnswerYes : MessageAnswerNo);
  });
  box->open();
}

void QtFormsBackend::ShowException(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, ToQString(Application.title), ToQString(message),
                  QMessageBox::Ok);
  box.exec();
}

void QtFormsBackend::RunMessageLoop(TForm& mainForm) {
  if (!mainForm.visible) return;  // closed before the loop began
  QEventLoop mainLoop;
  loop = &mainLoop;
  mainLoop.exec();
  loop = nullptr;
}

void QtFormsBackend::MainFormClosed() {
  if (loop) loop->quit();
}

// A label draws its text from its left edge, in a line of the font's height, with no margins.
std::optional<TextExtent> QtFormsBackend::MeasureText(const std::string& text, const TFont& font) {
  const QFontMetricsF metrics(ToQFont(font));
  return TextExtent{static_cast<int>(std::ceil(metrics.horizontalAdvance(ToQString(text)))),
                    static_cast<int>(std::ceil(metrics.height()))};
}

void QtFormsBackend::TitleChanged() {
  for (auto& [form, window] : windows) ShowApplicationTitle(*window);
}
