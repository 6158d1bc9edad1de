// The error a UDP listener raises when its socket cannot be made or bound, in the same words on
// every platform.
#pragma once

#include <stdexcept>
#include <string>

// The busy-port text when the port is in use, else "Socket Error # <code>" with the system's text
// on the next line.
std::runtime_error UdpSocketError(bool portInUse, int code, const std::string& systemText);
