// The version dialog: its stored design and the catalogue of carried images it lists at each show.
#include "ui/version_dialog.h"

#include "forms/design.h"
#include "images/catalogue.h"
#include "ui/program_engine.h"
#include "ui/window_instances.h"

namespace {

void LoadDesign(TForm4& form) {
  ApplyDesign(
      form,
      {.caption = "Version ..",
       .left = 220,
       .top = 180,
       .clientWidth = 396,
       .clientHeight = 234,
       .font = {.name = "MS Sans Serif", .height = -11},
       .maximizeBox = false},
      {
          {.name = "ListBox1",
           .left = 8,
           .top = 10,
           .width = 373,
           .height = 184,
           .font = {.name = "Courier", .height = -11}},
          {.name = "Button1", .left = 303, .top = 204, .width = 75, .height = 26, .caption = "&Ok"},
      });
  form.ListBox1.itemHeight = 13;
}

}  // namespace

TForm4::TForm4() : TForm("Form4") {
  Form4 = this;
  LoadDesign(*this);
  onShow = [this] { FormShow(); };
  Button1.onClick = [this] { Button1Click(); };
}

TForm4::~TForm4() {
  if (Form4 == this) Form4 = nullptr;
}

// Rebuilt from scratch at every show, so opening the dialog twice lists each image once.
void TForm4::FormShow() {
  ListBox1.Clear();
  FillCatalogue();
}

void TForm4::Button1Click() {
  Close();
}

void TForm4::FillCatalogue() {
  for (const std::string& line : CatalogueLines(CarriedImages())) ListBox1.AddItem(line);
}
