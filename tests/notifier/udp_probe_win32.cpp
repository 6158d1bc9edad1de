// The tests' UDP sockets on Winsock, started once for the test program.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <winsock2.h>

#include <vector>

#include "tests/notifier/udp_probe.h"

namespace {

SOCKET NewUdpSocket() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started ? socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP) : INVALID_SOCKET;
}

}  // namespace

intptr_t BindUdp(uint16_t port) {
  SOCKET s = NewUdpSocket();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return static_cast<intptr_t>(s);
  }
  closesocket(s);
  return -1;
}

uint16_t BoundPort(intptr_t socket) {
  sockaddr_in address{};
  int length = sizeof address;
  getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

void CloseUdp(intptr_t socket) {
  closesocket(static_cast<SOCKET>(socket));
}

bool PortIsBound(uint16_t port) {
  intptr_t s = BindUdp(port);
  if (s >= 0) CloseUdp(s);
  return s < 0;
}

void SendDatagrams(uint16_t port, int count, size_t size) {
  SOCKET sender = NewUdpSocket();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  std::vector<char> datagram(size, 'x');
  for (int i = 0; i < count; ++i) {
    sendto(sender, datagram.data(), static_cast<int>(datagram.size()), 0,
           reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  closesocket(sender);
}
