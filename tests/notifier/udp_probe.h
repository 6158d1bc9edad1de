// The tests' own UDP sockets beside the notifier's: whether a port is taken, a port held by a
// socket of the test, datagrams sent to a local port. One file per platform.
#pragma once

#include <cstddef>
#include <cstdint>

// A socket bound to the port (0: one the system picks) on the default local address; -1 when the
// port is taken.
intptr_t BindUdp(uint16_t port);
uint16_t BoundPort(intptr_t socket);
void CloseUdp(intptr_t socket);
// Whether some socket holds the port on the default local address: then ours cannot bind it.
bool PortIsBound(uint16_t port);
// `count` datagrams of `size` bytes to the port on the loopback address.
void SendDatagrams(uint16_t port, int count, size_t size);
