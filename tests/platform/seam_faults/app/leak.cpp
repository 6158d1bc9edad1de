// A window drawn outside the platform files.
#include <Windows.h>
