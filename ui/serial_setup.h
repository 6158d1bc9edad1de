// TForm3, the "Setup" dialog: lists the serial ports present at each show, preselects the
// configured port and on "&Ok" makes the chosen one the configured port and opens it.
#pragma once

#include <cstdint>

#include "forms/controls.h"

class TForm3 : public TForm {
 public:
  TForm3();
  ~TForm3() override;

  TLabel Label1{this, "Label1"};
  TComboBox ComboBox1{this, "ComboBox1"};
  TComboBox ComboBox2{this, "ComboBox2"};
  TButton Button1{this, "Button1"};
  TButton Button2{this, "Button2"};

  void FormShow();
  void Button1Click();
  void Button2Click();
  bool CloseQuery();
  void FillPortLists();
  int16_t PortListPosition(int16_t portIndex);
  int16_t PortIndexAtPosition(int16_t position);

 private:
  int16_t shownPosition = 0;  // the list's position of the configured port
};
