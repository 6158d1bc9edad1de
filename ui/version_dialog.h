// TForm4, the version dialog: the catalogue of the images this build carries, rebuilt at each show.
#pragma once

#include "forms/controls.h"

class TForm4 : public TForm {
 public:
  TForm4();
  ~TForm4() override;

  TListBox ListBox1{this, "ListBox1"};
  TButton Button1{this, "Button1"};

  void FormShow();
  void Button1Click();
  void FillCatalogue();
};
