// The window references: each is set by its window's constructor before anything else runs there
// and cleared again when that window goes away.
#include "ui/window_instances.h"

TForm1* Form1 = nullptr;
TForm3* Form3 = nullptr;
TForm4* Form4 = nullptr;
TForm5* Form5 = nullptr;
TForm6* Form6 = nullptr;
