// The components store each property and report every change to the backend, forms included.
#include "forms/controls.h"

#include <gtest/gtest.h>

#include "forms/application.h"
#include "forms/headless/headless.h"

namespace {

class Controls : public ::testing::Test {
 protected:
  void SetUp() override { ResetHeadless(); }
  void TearDown() override { ResetHeadless(); }
};

class TestForm : public TForm {
 public:
  TestForm() : TForm("TestForm") {}
  TLabel Label1{this, "Label1"};
  TStatusBar StatusBar1{this, "StatusBar1"};
  TProgressBar ProgressBar1{this, "ProgressBar1"};
  TComboBox ComboBox1{this, "ComboBox1"};
};

TEST_F(Controls, EverySetterReportsWhatChangedEvenWhenTheValueStaysTheSame) {
  TestForm form;
  struct Case {
    const char* what;
    std::function<void()> change;
    const TControl* control;
    Property property;
    int value;
  };
  const Case cases[] = {
      {"caption", [&] { form.Label1.SetCaption("x"); }, &form.Label1, Property::Caption, 0},
      {"same caption", [&] { form.Label1.SetCaption("x"); }, &form.Label1, Property::Caption, 0},
      {"hidden", [&] { form.Label1.Hide(); }, &form.Label1, Property::Visible, 0},
      {"disabled", [&] { form.Label1.SetEnabled(false); }, &form.Label1, Property::Enabled, 0},
      {"colour", [&] { form.Label1.SetColor(clRed); }, &form.Label1, Property::Color, clRed},
      {"font colour", [&] { form.Label1.SetFontColor(clGreen); }, &form.Label1, Property::Font,
       clGreen},
      {"alignment", [&] { form.Label1.SetAlignment(taCenter); }, &form.Label1, Property::Alignment,
       taCenter},
      {"transparent", [&] { form.Label1.SetTransparent(true); }, &form.Label1,
       Property::Transparent, 1},
      {"repaint", [&] { form.Label1.Repaint(); }, &form.Label1, Property::Repaint, 0},
      {"position", [&] { form.ProgressBar1.SetPosition(40); }, &form.ProgressBar1,
       Property::Position, 40},
      {"maximum", [&] { form.ProgressBar1.SetMax(7); }, &form.ProgressBar1, Property::Range, 7},
      {"state", [&] { form.ProgressBar1.SetState(pbsError); }, &form.ProgressBar1, Property::State,
       pbsError},
      {"width", [&] { form.ProgressBar1.SetWidth(454); }, &form.ProgressBar1, Property::Bounds, 0},
  };
  for (const Case& c : cases) {
    const size_t before = RecordedChanges().size();
    c.change();
    ASSERT_EQ(RecordedChanges().size(), before + 1) << c.what;
    const HeadlessChange& change = RecordedChanges().back();
    EXPECT_EQ(change.control, c.control) << c.what;
    EXPECT_EQ(change.what, c.property) << c.what;
    EXPECT_EQ(change.value, c.value) << c.what;
  }
  EXPECT_EQ(form.ProgressBar1.width, 454);
  EXPECT_EQ(RecordedChanges().front().path, "TestForm.Label1");
}

TEST_F(Controls, StatusBarReportsThePanelAndDropsTextsForMissingPanels) {
  TestForm form;
  form.StatusBar1.SetPanelWidths({50, 130, 100, 50});
  form.StatusBar1.SetPanelText(1, "Try 3");
  EXPECT_EQ(RecordedChanges().back().panel, 1);
  EXPECT_EQ(RecordedChanges().back().text, "Try 3");

  const size_t before = RecordedChanges().size();
  form.StatusBar1.SetPanelText(4, "lost");
  form.StatusBar1.SetPanelText(-1, "lost");
  EXPECT_EQ(RecordedChanges().size(), before);
  EXPECT_EQ(form.StatusBar1.PanelText(4), "");
  EXPECT_EQ(form.StatusBar1.PanelText(1), "Try 3");
}

TEST_F(Controls, ComboBoxSelectionShowsTheItemOrNothing) {
  TestForm form;
  form.ComboBox1.AddItem("COM1");
  form.ComboBox1.AddItem("COM5");
  form.ComboBox1.SetItemIndex(1);
  EXPECT_EQ(form.ComboBox1.itemIndex, 1);
  EXPECT_EQ(form.ComboBox1.caption, "COM5");
  form.ComboBox1.SetItemIndex(2);
  EXPECT_EQ(form.ComboBox1.itemIndex, -1);
  EXPECT_EQ(form.ComboBox1.caption, "");
  form.ComboBox1.SetItemIndex(0);
  form.ComboBox1.Clear();
  EXPECT_TRUE(form.ComboBox1.items.empty());
  EXPECT_EQ(form.ComboBox1.itemIndex, -1);
  EXPECT_EQ(form.ComboBox1.caption, "");
}

TEST_F(Controls, FocusMakesTheControlTheFormsActiveControl) {
  TestForm form;
  form.Label1.SetFocus();
  EXPECT_EQ(form.activeControl, &form.Label1);
  EXPECT_EQ(form.Label1.Form(), &form);
}

TEST_F(Controls, TheMenuBarHoldsTheMenuElseTheMenuItemsPlacedOnTheForm) {
  TestForm form;
  EXPECT_TRUE(form.MenuItems().empty()) << "no menu and no menu items";
  TMenuItem placed1{&form, "S1"};
  TPanel panel{&form, "Panel1"};
  TMenuItem onPanel{&panel, "S2"};
  TMenuItem placed2{&form, "S3"};
  EXPECT_EQ(form.MenuItems(), (std::vector<TMenuItem*>{&placed1, &placed2}))
      << "the form's own menu items in their order; an item on a panel is no part of the bar";
  form.menu = {&placed2, &onPanel};
  EXPECT_EQ(form.MenuItems(), form.menu) << "a menu replaces the placed items";
}

TEST_F(Controls, TheFirstFormCreatedIsTheMainFormUntilItIsDestroyed) {
  ASSERT_EQ(Application.mainForm, nullptr);
  {
    TestForm first;
    TestForm second;
    EXPECT_FALSE(first.visible);
    EXPECT_EQ(Application.mainForm, &first);
  }
  EXPECT_EQ(Application.mainForm, nullptr);
}

TEST_F(Controls, ShowRunsOnShowAndCloseRunsOnCloseThenHides) {
  TestForm form;
  std::vector<std::string> events;
  form.onShow = [&] { events.push_back(form.visible ? "show, visible" : "show, hidden"); };
  form.onClose = [&] { events.push_back(form.visible ? "close, visible" : "close, hidden"); };
  form.Show();
  form.Close();
  EXPECT_EQ(events, (std::vector<std::string>{"show, visible", "close, visible"}));
  EXPECT_FALSE(form.visible);
}

TEST_F(Controls, ShowingAFormThatIsAlreadyShownOnlyBringsItForward) {
  TestForm form;
  int shows = 0;
  form.onShow = [&] { ++shows; };
  form.Show();
  form.Show();
  EXPECT_EQ(shows, 1);
  EXPECT_TRUE(form.visible);
  EXPECT_EQ(RecordedChanges().back().what, Property::Visible) << "the backend still raises it";
  form.Close();
  form.Show();
  EXPECT_EQ(shows, 2);
}

TEST_F(Controls, ClosingTheMainFormEndsTheMessageLoop) {
  TestForm form;
  TestForm dialog;
  int laterActions = 0;
  ScheduleAction([&] { dialog.Close(); });
  ScheduleAction([&] { form.Close(); }, 1);
  ScheduleAction([&] { ++laterActions; }, 5);
  Application.Run();
  EXPECT_EQ(laterActions, 0);
  EXPECT_EQ(ProcessMessagesCount(), 2);
}

TEST_F(Controls, ColoursResolveToRgbWithSystemColoursAsOnTheDesktop) {
  const std::pair<TColor, uint32_t> cases[] = {
      {clBlack, 0x000000},   {clWhite, 0xFFFFFF},      {clRed, 0xFF0000},
      {clGreen, 0x008000},   {clSilver, 0xC0C0C0},     {clYellow, 0xFFFF00},
      {clBtnFace, 0xF0F0F0}, {clWindowText, 0x000000}, {0x123456, 0x563412},
  };
  for (const auto& [color, rgb] : cases) EXPECT_EQ(ColorToRgb(color), rgb) << std::hex << color;
}

}  // namespace
