// Labels that size themselves: a label whose AutoSize is on takes the size of its caption in its
// font, as the backend measures it; a design can turn AutoSize off, and without font metrics
// (headless) a label keeps its designed size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "forms/application.h"
#include "forms/design.h"
#include "forms/headless/headless.h"

namespace {

// Every character is 5 pixels wide; a line is the character height plus 2.
class MeasuringBackend : public FormsBackend {
 public:
  void Changed(TControl&, Property) override {}
  void ProcessMessages() override {}
  int ShowMessageBox(const std::string&, const std::string&, unsigned) override {
    return MessageAnswerOk;
  }
  void ShowException(const std::string&) override {}
  void RunMessageLoop(TForm&) override {}
  void MainFormClosed() override {}
  std::optional<TextExtent> MeasureText(const std::string& text, const TFont& font) override {
    return TextExtent{5 * static_cast<int>(text.size()), std::abs(font.height) + 2};
  }
};

class AutoSize : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    SetFormsBackend(&measuring);
  }
  void TearDown() override {
    SetFormsBackend(nullptr);
    ResetHeadless();
  }
  MeasuringBackend measuring;
};

class TestForm : public TForm {
 public:
  TestForm() : TForm("TestForm") {}
  TLabel Label1{this, "Label1"};
};

const FormDesign TestDesign = {.caption = "Test",
                               .left = 0,
                               .top = 0,
                               .clientWidth = 456,
                               .clientHeight = 200,
                               .font = {.name = "MS Sans Serif", .height = -11}};

struct Bounds {
  int left, top, width, height;
  bool operator==(const Bounds&) const = default;
};

Bounds BoundsOf(const TControl& control) {
  return {control.left, control.top, control.width, control.height};
}

void PrintTo(const Bounds& b, std::ostream* out) {
  *out << b.left << "," << b.top << " " << b.width << "x" << b.height;
}

TEST_F(AutoSize, ADesignedLabelTakesTheSizeOfItsCaptionUnlessTheDesignTurnsAutoSizeOff) {
  const struct {
    const char* what;
    ControlDesign design;
    Bounds expected;
  } cases[] = {
      {"left-aligned grows to its caption",
       {.name = "Label1", .left = 9, .top = 19, .width = 25, .height = 13, .caption = "Port :"},
       {9, 19, 30, 13}},
      {"right-aligned keeps its right edge",
       {.name = "Label1",
        .left = 192,
        .top = 25,
        .width = 97,
        .height = 32,
        .caption = "FW :",
        .font = {.height = 32},
        .alignment = taRightJustify},
       {269, 25, 20, 34}},
      {"centred keeps its left edge",
       {.name = "Label1",
        .left = 10,
        .top = 51,
        .width = 493,
        .height = 45,
        .caption = "KST",
        .alignment = taCenter},
       {10, 51, 15, 13}},
      {"an empty caption is one blank wide and a line high",
       {.name = "Label1", .left = 4, .top = 4, .width = 80, .height = 40},
       {4, 4, 5, 13}},
      {"AutoSize off keeps the designed size",
       {.name = "Label1",
        .left = 13,
        .top = 119,
        .width = 484,
        .height = 29,
        .caption = "a caption much longer than the label",
        .alignment = taRightJustify,
        .autoSize = false},
       {13, 119, 484, 29}},
  };
  for (const auto& c : cases) {
    TestForm form;
    ApplyDesign(form, TestDesign, {c.design});
    EXPECT_EQ(BoundsOf(form.Label1), c.expected) << c.what;
    EXPECT_EQ(form.Label1.autoSize, c.design.autoSize) << c.what;
  }
}

TEST_F(AutoSize, AnAutoSizedLabelFollowsNewCaptionsAndFonts) {
  TestForm form;
  form.Label1.SetBounds(100, 10, 50, 13);
  form.Label1.SetAlignment(taRightJustify);
  form.Label1.SetCaption("Loaded 17250 bytes");
  EXPECT_EQ(BoundsOf(form.Label1), (Bounds{60, 10, 90, 13})) << "a label sizes itself by default";
  form.Label1.SetFontHeight(-24);
  EXPECT_EQ(BoundsOf(form.Label1), (Bounds{60, 10, 90, 26}));

  form.Label1.SetAutoSize(false);
  form.Label1.SetCaption("x");
  EXPECT_EQ(BoundsOf(form.Label1), (Bounds{60, 10, 90, 26})) << "AutoSize off keeps the size";
  form.Label1.SetAutoSize(true);
  EXPECT_EQ(BoundsOf(form.Label1), (Bounds{145, 10, 5, 26})) << "turned on, it sizes at once";
}

TEST_F(AutoSize, WithoutFontMetricsALabelKeepsItsDesignedSize) {
  SetFormsBackend(nullptr);
  TestForm form;
  ApplyDesign(
      form, TestDesign,
      {{.name = "Label1", .left = 9, .top = 19, .width = 25, .height = 13, .caption = "Port :"}});
  EXPECT_TRUE(form.Label1.autoSize);
  EXPECT_EQ(BoundsOf(form.Label1), (Bounds{9, 19, 25, 13}));
}

}  // namespace
