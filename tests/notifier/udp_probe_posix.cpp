// The tests' UDP sockets on BSD sockets.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "tests/notifier/udp_probe.h"

intptr_t BindUdp(uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

uint16_t BoundPort(intptr_t socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

void CloseUdp(intptr_t socket) {
  close(static_cast<int>(socket));
}

bool PortIsBound(uint16_t port) {
  intptr_t fd = BindUdp(port);
  if (fd >= 0) CloseUdp(fd);
  return fd < 0;
}

void SendDatagrams(uint16_t port, int count, size_t size) {
  int sender = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  std::vector<char> datagram(size, 'x');
  for (int i = 0; i < count; ++i) {
    sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
           sizeof to);
  }
  close(sender);
}
