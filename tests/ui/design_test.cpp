// The stored designs of the three main windows: every component where the operator expects it.
#include "forms/design.h"

#include <gtest/gtest.h>

#include "tests/ui/window_test.h"
#include "ui/loader_window.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"

namespace {

class Design : public WindowTest {};

struct Expected {
  const char* name;
  int left, top, width, height;
  const char* caption;
  bool visible;
};

void ExpectComponents(TForm& form, std::initializer_list<Expected> table) {
  for (const Expected& e : table) {
    const TControl* c = FindControl(form, e.name);
    ASSERT_NE(c, nullptr) << e.name;
    EXPECT_EQ((std::array{c->left, c->top, c->width, c->height}),
              (std::array{e.left, e.top, e.width, e.height}))
        << form.name << "." << e.name;
    EXPECT_EQ(c->caption, e.caption) << form.name << "." << e.name;
    EXPECT_EQ(c->visible, e.visible) << form.name << "." << e.name;
  }
}

TEST_F(Design, UpdaterWindow) {
  TForm1 form;
  EXPECT_EQ((std::array{form.left, form.top, form.clientWidth, form.clientHeight}),
            (std::array{137, 200, 511, 265}));
  EXPECT_FALSE(form.maximizeBox);
  EXPECT_EQ(form.font.name, "MS Sans Serif");
  ExpectComponents(form, {
                             {"Button1", 8, 8, 75, 25, "&Update", true},
                             {"Button2", 8, 8, 75, 25, "&Stop", false},
                             {"Image1", 368, 0, 137, 45, "", true},
                             {"Image2", 368, 8, 135, 25, "", false},
                             {"Bevel1", 8, 48, 497, 50, "", true},
                             {"Bevel2", 8, 110, 497, 108, "", true},
                             {"Label3", 13, 119, 484, 29, "Label3", false},
                             {"Label4", 13, 156, 484, 20, "Label4", false},
                             {"Label2", 13, 182, 484, 29, "Label2", false},
                             {"ProgressBar1", 8, 224, 497, 16, "", true},
                             {"StatusBar1", 0, 246, 511, 19, "", true},
                             {"S1", 0, 0, 0, 0, "&Change port", true},
                         });
  EXPECT_EQ(form.Label1.font.name, "Times");
  EXPECT_EQ(form.Label1.font.height, -40);
  EXPECT_EQ(form.Label1.font.style, fsBold);
  EXPECT_EQ(form.Label2.font.height, -24);
  EXPECT_EQ(form.Label4.font.height, -16);
  for (TLabel* label : {&form.Label1, &form.Label2, &form.Label3, &form.Label4}) {
    EXPECT_EQ(label->alignment, taCenter) << label->name;
    EXPECT_FALSE(label->transparent) << label->name;
  }
  EXPECT_TRUE(form.Image1.stretch);
  EXPECT_TRUE(form.Image2.proportional);
  ASSERT_EQ(form.StatusBar1.panels.size(), 4u);
  EXPECT_EQ(form.StatusBar1.panels[1].width, 130);
  EXPECT_EQ(form.menu, std::vector<TMenuItem*>{&form.S1});
}

TEST_F(Design, UpgradeWindow) {
  TForm5 form;
  EXPECT_EQ((std::array{form.left, form.top, form.clientWidth, form.clientHeight}),
            (std::array{274, 100, 630, 181}));
  EXPECT_TRUE(form.alphaBlend);
  EXPECT_EQ(form.alphaBlendValue, 255);
  ExpectComponents(form, {
                             {"Panel1", 8, 8, 614, 113, "", true},
                             {"Button1", 175, 25, 249, 65, "START", true},
                             {"Button2", 175, 25, 249, 65, "STOP", false},
                             {"ProgressBar1", 5, 128, 617, 17, "", true},
                             {"ProgressBar2", 464, 128, 158, 17, "", false},
                             {"StatusBar1", 0, 152, 630, 29, "", true},
                             {"SerialPort1", 0, 0, 0, 0, "Serial Port", true},
                         });
  EXPECT_EQ(form.Button1.parent, &form.Panel1);
  EXPECT_EQ(form.Button2.font.height, -33);
  EXPECT_EQ(form.Button2.font.style, fsBold);
  EXPECT_EQ(form.Panel1.bevelInner, bvLowered);
  EXPECT_EQ(form.Panel1.bevelOuter, bvLowered);
  EXPECT_TRUE(form.ProgressBar1.smooth);
  std::vector<int> widths;
  for (const TStatusPanel& panel : form.StatusBar1.panels) widths.push_back(panel.width);
  EXPECT_EQ(widths, (std::vector<int>{50, 220, 100, 140, 20}));
}

TEST_F(Design, LoaderWindow) {
  TForm6 form;
  EXPECT_EQ((std::array{form.left, form.top, form.clientWidth, form.clientHeight}),
            (std::array{183, 150, 635, 255}));
  EXPECT_EQ(form.font.name, "Tahoma");
  EXPECT_FALSE(form.maximizeBox);
  ExpectComponents(form, {
                             {"Button1", 8, 8, 161, 33, "Update FW", true},
                             {"Button2", 8, 47, 161, 33, "Abort", true},
                             {"Image1", 18, 93, 137, 45, "", true},
                             {"Bevel1", 187, 13, 440, 120, "", true},
                             {"Label2", 192, 25, 97, 32, "FW :", true},
                             {"Label3", 192, 55, 97, 32, "HW :", true},
                             {"Label4", 192, 85, 97, 32, "BS :", true},
                             {"Label6", 287, 55, 330, 32, "", true},
                             {"Label7", 287, 85, 330, 32, "", true},
                             {"ProgressBar1", 8, 203, 617, 33, "", true},
                             {"StatusBar1", 0, 242, 635, 13, "", false},
                             {"ChangePort1", 0, 0, 0, 0, "&Change Port", true},
                         });
  EXPECT_FALSE(form.Button2.enabled);
  EXPECT_EQ(form.Label2.alignment, taRightJustify);
  EXPECT_EQ(form.Label2.font.height, 32);
  EXPECT_EQ(form.Label5.font.style, fsBold);
  EXPECT_TRUE(form.Label5.transparent);
  EXPECT_EQ(form.Label6.font.height, 25);
  EXPECT_EQ(form.Label6.alignment, taCenter);
  EXPECT_EQ((std::array{form.Label1.left, form.Label1.top, form.Label1.width}),
            (std::array{8, 165, 617}));
  EXPECT_EQ(form.StatusBar1.panels.size(), 5u);
}

}  // namespace
