// Applying a stored design: bounds, fonts taken from the parent, docked status bars, the menu.
#include "forms/design.h"

#include <gtest/gtest.h>

#include "forms/headless/headless.h"

namespace {

class TestForm : public TForm {
 public:
  TestForm() : TForm("TestForm") {}
  TPanel Panel1{this, "Panel1"};
  TButton Button1{&Panel1, "Button1"};
  TLabel Label1{this, "Label1"};
  TStatusBar StatusBar1{this, "StatusBar1"};
  TMenuItem Second{this, "Second"};
  TMenuItem First{this, "First"};
};

TEST(Design, SetsFormAndComponentPropertiesAndInheritsFontsFromTheParent) {
  ResetHeadless();
  TestForm form;
  ApplyDesign(
      form,
      {.caption = "Test",
       .left = 10,
       .top = 20,
       .clientWidth = 600,
       .clientHeight = 180,
       .font = {.name = "Tahoma", .height = -11},
       .maximizeBox = false},
      {
          {.name = "Panel1",
           .left = 8,
           .top = 8,
           .width = 300,
           .height = 100,
           .font = {.height = -33, .style = fsBold},
           .bevelInner = bvLowered},
          {.name = "Button1",
           .left = 5,
           .top = 5,
           .width = 90,
           .height = 30,
           .caption = "START",
           .visible = false},
          {.name = "Label1",
           .caption = "FW :",
           .font = {.name = "Times", .height = 32},
           .alignment = taRightJustify},
          {.name = "StatusBar1", .height = 29, .alignBottom = true, .panelWidths = {50, 220}},
          {.name = "First", .caption = "&First"},
          {.name = "Second", .caption = "&Second"},
          {.name = "NoSuchControl", .caption = "ignored"},
      });

  EXPECT_EQ(form.caption, "Test");
  EXPECT_EQ(form.left, 10);
  EXPECT_EQ(form.clientHeight, 180);
  EXPECT_FALSE(form.maximizeBox);
  EXPECT_EQ(form.Button1.caption, "START");
  EXPECT_FALSE(form.Button1.visible);
  EXPECT_EQ(form.Button1.font.name, "Tahoma");
  EXPECT_EQ(form.Button1.font.height, -33) << "a button on a panel takes the panel's font";
  EXPECT_EQ(form.Button1.font.style, 0);
  EXPECT_EQ(form.Panel1.bevelInner, bvLowered);
  EXPECT_EQ(form.Label1.font.name, "Times");
  EXPECT_EQ(form.Label1.alignment, taRightJustify);
  EXPECT_EQ(form.StatusBar1.top, 151);
  EXPECT_EQ(form.StatusBar1.width, 600);
  EXPECT_EQ(form.StatusBar1.panels.size(), 2u);
  ASSERT_EQ(form.menu.size(), 2u);
  EXPECT_EQ(form.menu[0], &form.First);
  EXPECT_EQ(FindControl(form, "Button1"), &form.Button1);
  EXPECT_EQ(FindControl(form, "NoSuchControl"), nullptr);
}

}  // namespace
