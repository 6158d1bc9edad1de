// A clean program for each GUI test: the Qt renderer installed, private settings and port folders,
// start-of-program module values, and the windows of a variant created as start-up creates them.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QWidget>
#include <memory>
#include <string>

#include "app/identity.h"
#include "forms/controls.h"
#include "forms/qt/qt_backend.h"

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the variant's windows and shows its main window.
  void StartVariant(WindowVariant variant);
  // The rendered widget of a control, failing the test when it has none.
  QWidget& Widget(const TControl& control);
  template <class Widget>
  Widget& As(const TControl& control) {
    auto* widget = dynamic_cast<Widget*>(&this->Widget(control));
    if (!widget) ADD_FAILURE() << control.name << " is not drawn by the expected widget";
    return *widget;
  }
  // The colour of a rendered pixel of the control, in the control's own coordinates.
  QColor PixelAt(const TControl& control, int x, int y);

  std::unique_ptr<QtFormsBackend> backend;
  std::string folder;  // holds the settings store and the port folder
};

// The 0xRRGGBB of a colour.
inline unsigned Rgb(const QColor& color) {
  return color.rgb() & 0xFFFFFFu;
}
