// A Windows file: Windows headers and the C library's own are fine, a POSIX one is not.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>
