// The Windows backend of the window components.
#include <commctrl.h>
#include <windows.h>
