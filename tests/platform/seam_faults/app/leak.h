// A header that shows a socket type.
#pragma once

#include <winsock2.h>
