// The three main windows as drawn: every component at its designed place and size, shown or hidden
// as designed, with its designed text, fonts and alignment, and the windows' own properties.
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>

#include "app/identity.h"
#include "forms/design.h"
#include "forms/qt/qt_look.h"
#include "forms/qt/qt_widgets.h"
#include "tests/gui/gui_test.h"
#include "ui/loader_window.h"
#include "ui/serial_setup.h"
#include "ui/status.h"
#include "ui/updater_window.h"
#include "ui/upgrade_window.h"
#include "ui/version_dialog.h"
#include "ui/window_instances.h"

namespace {

// rect is compared with the widget's geometry, which is in its parent's coordinates; a null text
// skips the text check, while "" demands empty text.
struct Placement {
  const char* name;
  QRect rect;
  bool shown;
  const char* text;  // null: not a text component
};

// position is the window's place on screen and client the size of its client area; menuText is the
// text of the only menu entry; panelWidths lists status bar panel widths from the left.
struct WindowDesign {
  const char* name;
  WindowVariant variant;
  QPoint position;
  QSize client;
  const char* menuText;
  std::vector<Placement> controls;
  std::vector<int> panelWidths;
};

// In the Updater and Upgrade windows Button1 and Button2 share one rectangle with only one shown;
// in the Loader they are stacked and both shown.
const WindowDesign Designs[] = {
    {"Updater",
     WindowVariant::Updater,
     {137, 200},
     {511, 265},
     "&Change port",
     {
         {"Button1", {8, 8, 75, 25}, true, "&Update"},
         {"Button2", {8, 8, 75, 25}, false, "&Stop"},
         {"Image1", {368, 0, 137, 45}, true, nullptr},
         {"Image2", {368, 8, 135, 25}, false, nullptr},
         {"Bevel1", {8, 48, 497, 50}, true, nullptr},
         {"Label1", {10, 51, 493, 45}, true, "KST CB 02.07.01.05"},
         {"Bevel2", {8, 110, 497, 108}, true, nullptr},
         {"Label3", {13, 119, 484, 29}, false, nullptr},
         {"Label4", {13, 156, 484, 20}, false, nullptr},
         {"Label2", {13, 182, 484, 29}, false, nullptr},
         {"ProgressBar1", {8, 224, 497, 16}, true, nullptr},
         {"StatusBar1", {0, 246, 511, 19}, true, nullptr},
     },
     {50, 130, 100, 50}},
    {"Upgrade",
     WindowVariant::Upgrade,
     {274, 100},
     {630, 181},
     "Serial Port",
     {
         {"Panel1", {8, 8, 614, 113}, true, nullptr},
         {"Button1", {175, 25, 249, 65}, true, "START"},
         {"Button2", {175, 25, 249, 65}, false, "STOP"},
         {"ProgressBar1", {5, 128, 617, 17}, true, nullptr},
         {"ProgressBar2", {464, 128, 158, 17}, false, nullptr},
         {"StatusBar1", {0, 152, 630, 29}, true, nullptr},
     },
     {50, 220, 100, 140, 20}},
    {"Loader",
     WindowVariant::Loader,
     {183, 150},
     {635, 255},
     "&Change Port",
     {
         {"Button1", {8, 8, 161, 33}, true, "Update FW"},
         {"Button2", {8, 47, 161, 33}, true, "Abort"},
         {"Image1", {18, 93, 137, 45}, true, nullptr},
         {"Bevel1", {187, 13, 440, 120}, true, nullptr},
         {"Label2", {192, 25, 97, 32}, true, "FW :"},
         {"Label3", {192, 55, 97, 32}, true, "HW :"},
         {"Label4", {192, 85, 97, 32}, true, "BS :"},
         {"Label5", {287, 25, 330, 32}, true, "KST CB 02.07.01.05"},
         {"Label6", {287, 55, 330, 32}, true, ""},
         {"Label7", {287, 85, 330, 32}, true, ""},
         {"Label1", {8, 165, 617, 32}, true, nullptr},
         {"ProgressBar1", {8, 203, 617, 33}, true, nullptr},
         {"StatusBar1", {0, 242, 635, 13}, false, nullptr},
     },
     {50, 220, 100, 140, 20}},
};

// Only push buttons and labels carry text here; any other widget gives "<no text>", which matches
// no expected text.
QString ShownText(QWidget& widget) {
  if (auto* button = dynamic_cast<QPushButton*>(&widget)) return button->text();
  if (auto* label = dynamic_cast<QLabel*>(&widget)) return label->text();
  return "<no text>";
}

class WindowDesigns : public GuiTest {};
// Runs once per entry of Designs, named by the entry's name.
class EachWindow : public GuiTest, public ::testing::WithParamInterface<WindowDesign> {};

TEST_P(EachWindow, EveryComponentIsDrawnWhereAndAsDesigned) {
  const WindowDesign& design = GetParam();
  StartVariant(design.variant);
  TForm& form = *Application.mainForm;
  auto& window = As<FormWindow>(form);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.pos(), design.position);
  EXPECT_EQ(window.client->size(), design.client);
  // Equal minimum and maximum sizes keep the window from being resized.
  EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the border is fixed";
  EXPECT_EQ(window.windowTitle().toStdString(), form.caption);
  EXPECT_EQ(window.windowIconText().toStdString(), DisplayIdentity())
      << "the task bar shows the application title";
  ASSERT_NE(window.menuBar, nullptr);
  // Exactly one menu entry is required, which also guarantees the [0] below exists.
  ASSERT_EQ(window.menuBar->actions().size(), 1);
  EXPECT_EQ(window.menuBar->actions()[0]->text().toStdString(), design.menuText);

  for (const Placement& placement : design.controls) {
    SCOPED_TRACE(placement.name);
    // A name not found on the form ends the whole test through the fatal assertion.
    TControl* control = FindControl(form, placement.name);
    ASSERT_NE(control, nullptr);
    QWidget& widget = Widget(*control);
    EXPECT_EQ(widget.geometry(), placement.rect);
    // isVisibleTo asks whether the widget shows when the window does, so it reflects the widget's
    // own hidden flag and any hidden parent below the window.
    EXPECT_EQ(widget.isVisibleTo(&window), placement.shown);
    if (placement.text) {
      EXPECT_EQ(ShownText(widget).toStdString(), placement.text);
    }
  }

  // Every design has a StatusBar1, including the Loader's, where the bar is hidden but still laid
  // out.
  auto& bar = As<StatusBarWidget>(*FindControl(form, "StatusBar1"));
  ASSERT_EQ(bar.PanelCount(), static_cast<int>(design.panelWidths.size()));
  // Each panel must start at the sum of the widths before it: for the Updater's 50, 130, 100, 50
  // the expected starts are 0, 50, 180 and 280, and the last width is never compared.
  int left = 0;
  for (int i = 0; i < bar.PanelCount(); ++i) {
    EXPECT_EQ(bar.Panel(i)->x(), left) << "panel " << i;
    left += design.panelWidths[i];
  }
  // QRect::right() is x + width - 1, hence the bar's width minus one.
  EXPECT_EQ(bar.Panel(bar.PanelCount() - 1)->geometry().right(), bar.width() - 1)
      << "the last panel runs to the bar's right edge";
}

// The design's name becomes the parameter suffix of each test, such as Updater.
std::string VariantName(const ::testing::TestParamInfo<WindowDesign>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Variants, EachWindow, ::testing::ValuesIn(Designs), VariantName);

// A form gets a widget only once shown, so only the Loader's own window has one.
TEST_F(WindowDesigns, HiddenWindowsAreNotDrawnUntilShown) {
  StartVariant(WindowVariant::Loader);
  EXPECT_NE(backend->WidgetOf(*Form6), nullptr);
  EXPECT_EQ(backend->WidgetOf(*Form1), nullptr) << "Form1 lends its labels but is never shown";
  EXPECT_EQ(backend->WidgetOf(*Form3), nullptr);
  EXPECT_EQ(backend->WidgetOf(*Form4), nullptr);
}

// The Updater's identity label is 40-pixel bold Times, centred; its other labels and buttons keep
// their designed pixel sizes, and the logo pixmap is present without loading a file.
TEST_F(WindowDesigns, LabelsUseTheirDesignedFontsAndAlignment) {
  StartVariant(WindowVariant::Updater);
  QFont identity = Widget(Form1->Label1).font();
  EXPECT_EQ(identity.family(), "Times");
  EXPECT_EQ(identity.pixelSize(), 40);
  EXPECT_TRUE(identity.bold());
  EXPECT_EQ(As<QLabel>(Form1->Label1).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(Widget(Form1->Label3).font().pixelSize(), 24);
  EXPECT_EQ(Widget(Form1->Label4).font().pixelSize(), 16);
  EXPECT_EQ(Widget(Form1->Button1).font().family(), "MS Sans Serif");
  EXPECT_EQ(Widget(Form1->Button1).font().pixelSize(), 11);
  EXPECT_FALSE(As<QLabel>(Form1->Image1).pixmap().isNull()) << "the logo is built in";
}

// The panel's inner width must be at least the text's advance in the panel's font, so none of the
// text is cut off.
TEST_F(WindowDesigns, TheInfoPanelShowsALongTextWhole) {
  StartVariant(WindowVariant::Updater);
  const QString text = "Loaded 17250 bytes (0000 to 4362)";
  Form1->StatusBar1.SetPanelText(InfoPanel, text.toStdString());
  QLabel* panel = As<StatusBarWidget>(Form1->StatusBar1).Panel(InfoPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->text(), text);
  EXPECT_GE(panel->contentsRect().width(), QFontMetrics(panel->font()).horizontalAdvance(text));
}

// The designs name desktop fonts of their time; each must come out as a font of the same widths.
TEST_F(WindowDesigns, DesignFontsResolveToFontsOfTheSameMetrics) {
  // QFontInfo reports the family actually matched, so this depends on the fonts installed where
  // the tests run.
  const struct {
    const char* design;
    const char* family;
  } fonts[] = {{"MS Sans Serif", "Liberation Sans"},
               {"Times", "Liberation Serif"},
               {"Courier", "Liberation Mono"},
               {"Tahoma", "DejaVu Sans Condensed"}};
  for (const auto& font : fonts) {
    EXPECT_EQ(QFontInfo(ToQFont(TFont{.name = font.design})).family().toStdString(), font.family)
        << font.design;
  }
}

// The Updater's and the Loader's labels keep their designed sizes (every window's placements
// above); the Setup dialog's label sizes itself.
TEST_F(WindowDesigns, ADefaultLabelSizesItselfToItsCaption) {
  // Form3 is shown on top of the running Updater; its label has no designed size and must fit its
  // caption both across and down.
  StartVariant(WindowVariant::Updater);
  Form3->Show();
  auto& port = As<QLabel>(Form3->Label1);
  const QFontMetrics metrics(port.font());
  EXPECT_EQ(port.text(), "Port :");
  EXPECT_EQ(port.pos(), QPoint(9, 19));
  EXPECT_GE(port.width(), metrics.horizontalAdvance("Port :")) << "\"Port :\" is shown whole";
  // Its right edge must lie left of the port list's x.
  EXPECT_LT(port.geometry().right(), Widget(Form3->ComboBox1).x()) << "and clear of the list";
  EXPECT_GE(port.height(), metrics.height()) << "and a whole line high";
}

// The Loader's captions use a Tahoma font whose line height is between 28 and 32, filling their
// 32-pixel labels; the italic prompt in Label1 is at most 25 high.
TEST_F(WindowDesigns, PositiveFontHeightsGiveTheWholeCell) {
  StartVariant(WindowVariant::Loader);
  QFont caption = Widget(Form6->Label2).font();
  EXPECT_EQ(caption.family(), "Tahoma");
  EXPECT_LE(QFontMetrics(caption).height(), 32);
  EXPECT_GE(QFontMetrics(caption).height(), 28);
  EXPECT_EQ(As<QLabel>(Form6->Label2).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_TRUE(Widget(Form6->Label5).font().bold());
  EXPECT_FALSE(Widget(Form6->Label5).autoFillBackground()) << "Label5 is transparent";
  QFont prompt = Widget(Form6->Label1).font();
  EXPECT_TRUE(prompt.italic());
  EXPECT_FALSE(prompt.bold());
  EXPECT_LE(QFontMetrics(prompt).height(), 25);
}

}  // namespace
