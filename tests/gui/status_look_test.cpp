// How outcome and progress texts look in each window once drawn, and the looks of the progress
// bars: normal, paused and error colours, smooth or in segments.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "forms/qt/qt_widgets.h"
#include "tests/gui/gui_test.h"
#include "ui/loader_window.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/window_instances.h"

namespace {

// Adds two readers of how a drawn label presents its text.
class StatusLook : public GuiTest {
 protected:
  // The palette's WindowText role gives the text colour without depending on where glyphs fall in
  // a grabbed image.
  QColor TextColor(const TControl& control) {
    return Widget(control).palette().color(QPalette::WindowText);
  }
  // The vertical flags are masked off, so only left, centre or right is compared.
  Qt::Alignment Horizontal(const TControl& control) {
    return As<QLabel>(control).alignment() & Qt::AlignHorizontal_Mask;
  }
};

TEST_F(StatusLook, UpdaterShowsOutcomesWhiteOnTheColourAndProgressBlackOnIt) {
  StartVariant(WindowVariant::Updater);
  // Button1 is hidden and Button2 shown, as during a run, so the checks below can see ShowStatus
  // swap them back.
  Form1->Button1.Hide();
  Form1->Button2.Show();
  ShowStatus(" Program Ok ", clGreen, 1);
  EXPECT_TRUE(Widget(Form1->Label2).isVisible());
  EXPECT_EQ(As<QLabel>(Form1->Label2).text(), " Program Ok ");
  // Pixel (1,1) sits in the label's corner, clear of the text, so it shows the background fill.
  EXPECT_EQ(Rgb(PixelAt(Form1->Label2, 1, 1)), 0x008000u) << "the label's background";
  EXPECT_EQ(Rgb(TextColor(Form1->Label2)), 0xFFFFFFu);
  EXPECT_TRUE(Widget(Form1->Button1).isVisible());
  EXPECT_FALSE(Widget(Form1->Button2).isVisible());

  // A progress text takes the given colour as its background, compared through ColorToRgb, and is
  // drawn in black.
  ShowProgress(" Programming... ", clBtnFace);
  EXPECT_EQ(As<QLabel>(Form1->Label2).text(), " Programming... ");
  EXPECT_EQ(Rgb(PixelAt(Form1->Label2, 1, 1)), ColorToRgb(clBtnFace));
  EXPECT_EQ(Rgb(TextColor(Form1->Label2)), 0x000000u);

  ShowStatus(" not Response ", clRed, 0);
  EXPECT_EQ(Rgb(PixelAt(Form1->Label2, 1, 1)), 0xFF0000u);
}

// In the Loader, outcomes appear as coloured, bold, centred text in Label1, and the buttons change
// by enabling rather than by showing.
TEST_F(StatusLook, LoaderCentresOutcomesAndLeftAlignsProgressByColour) {
  StartVariant(WindowVariant::Loader);
  ShowStatus(" CHK Error !! ", clRed, 0);
  EXPECT_EQ(As<QLabel>(Form6->Label1).text(), " CHK Error !! ");
  EXPECT_EQ(Rgb(TextColor(Form6->Label1)), 0xFF0000u);
  EXPECT_TRUE(Widget(Form6->Label1).font().bold());
  EXPECT_EQ(Horizontal(Form6->Label1), Qt::AlignHCenter);
  // After an outcome, Update FW is enabled and Abort disabled.
  EXPECT_TRUE(Widget(Form6->Button1).isEnabled());
  EXPECT_FALSE(Widget(Form6->Button2).isEnabled());

  // clBlack and clBtnFace both give black, non-bold text; only clRed gives red, bold text, and
  // every case is left-aligned and upright.
  struct Case {
    TColor color;
    unsigned shown;
    bool bold;
  } cases[] = {{clBlack, 0x000000, false}, {clBtnFace, 0x000000, false}, {clRed, 0xFF0000, true}};
  for (const Case& c : cases) {
    ShowProgress("Search Device", c.color);
    QFont font = Widget(Form6->Label1).font();
    EXPECT_EQ(Rgb(TextColor(Form6->Label1)), c.shown);
    EXPECT_EQ(font.bold(), c.bold);
    EXPECT_FALSE(font.italic());
    EXPECT_GT(font.pixelSize(), 0);
    EXPECT_EQ(Horizontal(Form6->Label1), Qt::AlignLeft);
  }
  // The size of a plain progress text is measured first, so the red warning after it must come out
  // larger.
  ShowProgress("Search Device", clBlack);
  const int quiet = Widget(Form6->Label1).font().pixelSize();
  ShowProgress("Port not valid. Select a new port.", clRed);
  EXPECT_GT(Widget(Form6->Label1).font().pixelSize(), quiet) << "a warning is 32 high, not 25";
}

// Abort starts disabled, so its palette must hold a disabled ButtonText colour that differs from
// the active one.
TEST_F(StatusLook, ADisabledButtonIsDrawnInTheDisabledTextColour) {
  StartVariant(WindowVariant::Loader);
  const QPalette abort = Widget(Form6->Button2).palette();
  EXPECT_NE(abort.color(QPalette::Disabled, QPalette::ButtonText),
            abort.color(QPalette::Active, QPalette::ButtonText))
      << "\"Abort\" starts disabled and must look it";
  // Enabling through the control has to reach the drawn widget.
  Form6->Button2.SetEnabled(true);
  EXPECT_TRUE(Widget(Form6->Button2).isEnabled());
}

// In the Upgrade window both ShowStatus and ShowProgress write into status bar panel 1, and the
// colour argument leaves that panel's text colour unchanged.
TEST_F(StatusLook, UpgradePutsEveryTextIntoTheMessagePanelInItsNormalColour) {
  StartVariant(WindowVariant::Upgrade);
  auto& bar = As<StatusBarWidget>(Form5->StatusBar1);
  // The panel's colour before any status is shown is the reference for normal.
  const QColor normal = bar.Panel(1)->palette().color(QPalette::WindowText);
  Form5->Button1.Hide();
  Form5->Button2.Show();
  ShowStatus(" User Abort !! ", clRed, 0);
  EXPECT_EQ(bar.Panel(1)->text(), " User Abort !! ");
  EXPECT_EQ(bar.Panel(1)->palette().color(QPalette::WindowText), normal);
  EXPECT_TRUE(Widget(Form5->Button1).isVisible());
  EXPECT_FALSE(Widget(Form5->Button2).isVisible());
  ShowProgress(" Programming... ", clBtnFace);
  EXPECT_EQ(bar.Panel(1)->text(), " Programming... ");
  // Panel 0 still holds the port name after panel 1 changes.
  EXPECT_EQ(bar.Panel(0)->text(), "COM1") << "other panels keep their texts";
}

// The colour at the start of a half-filled bar, and whether its filled half is one colour.
struct BarRow {
  QColor first;
  bool uniform;
};

// The middle row of a grabbed bar is sampled from x = 4 up to four pixels short of the image's
// middle, staying clear of the frame and of the end of a half fill; for an image 497 pixels wide,
// x runs from 4 to 243.
BarRow FilledRow(QWidget& bar) {
  QImage image = bar.grab().toImage();
  const int y = image.height() / 2;
  const QColor first = image.pixelColor(4, y);
  // uniform stays true only while every sampled pixel equals the first one.
  bool uniform = true;
  for (int x = 4; x < image.width() / 2 - 4; ++x)
    uniform = uniform && image.pixelColor(x, y) == first;
  return {first, uniform};
}

TEST_F(StatusLook, ProgressBarsShowTheirStateAndSmoothness) {
  StartVariant(WindowVariant::Updater);
  TProgressBar& bar = Form1->ProgressBar1;
  // Maximum 100 and position 50 fill half the bar, which puts FilledRow's samples inside the fill.
  bar.SetMax(100);
  bar.SetPosition(50);
  // A channel counts as strong above 150: normal fills are strong only in green, paused in red and
  // green, error only in red.
  struct Case {
    TProgressBarState state;
    bool red, green, blue;  // which channels are strong in the fill
  } cases[] = {{pbsNormal, false, true, false},
               {pbsPaused, true, true, false},
               {pbsError, true, false, false}};
  for (const Case& c : cases) {
    bar.SetState(c.state);
    QColor fill = FilledRow(Widget(bar)).first;
    EXPECT_EQ(fill.red() > 150, c.red) << c.state;
    EXPECT_EQ(fill.green() > 150, c.green) << c.state;
    EXPECT_EQ(fill.blue() > 150, c.blue) << c.state;
  }
  // Smooth has not been set yet, so the gaps between segments break the sampled row's uniformity.
  EXPECT_FALSE(FilledRow(Widget(bar)).uniform) << "a bar that is not smooth is drawn in segments";
  bar.SetSmooth(true);
  EXPECT_TRUE(FilledRow(Widget(bar)).uniform);
  // A position of 250 with maximum 100 must show as 100 in the QProgressBar.
  bar.SetPosition(250);
  EXPECT_EQ(As<QProgressBar>(bar).value(), 100) << "a position past the end fills the bar";
}

}  // namespace
