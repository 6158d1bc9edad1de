// The UDP listener on BSD sockets: binds the port on the default local address and discards every
// datagram in its own thread until the handler is destroyed.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "notifier/notifier.h"

namespace {

// Datagrams up to the largest UDP payload are read whole, so none is left half in the queue.
constexpr size_t DatagramBufferSize = 65536;

std::runtime_error SocketError(int error) {
  if (error == EADDRINUSE)
    return std::runtime_error("Could not bind socket. Address and port are already in use.");
  return std::runtime_error("Socket Error # " + std::to_string(error) + "\n" + strerror(error));
}

}  // namespace

void UdpDataHandler::Activate() {
  if (active) return;
  socketHandle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socketHandle < 0) throw SocketError(errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(defaultPort);
  if (bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      pipe2(wakeHandles, O_CLOEXEC) != 0) {
    int error = errno;
    close(socketHandle);
    socketHandle = -1;
    throw SocketError(error);
  }
  active = true;
  listener = std::thread([this] { Listen(); });
}

void UdpDataHandler::Listen() {
  std::vector<char> buffer(DatagramBufferSize);
  pollfd watched[2] = {{socketHandle, POLLIN, 0}, {wakeHandles[0], POLLIN, 0}};
  for (;;) {
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents) return;
    if (watched[0].revents & POLLIN) recv(socketHandle, buffer.data(), buffer.size(), MSG_DONTWAIT);
  }
}

UdpDataHandler::~UdpDataHandler() {
  if (listener.joinable()) {
    char wake = 0;
    while (write(wakeHandles[1], &wake, 1) < 0 && errno == EINTR) {
    }
    listener.join();
  }
  for (int fd : {socketHandle, wakeHandles[0], wakeHandles[1]})
    if (fd >= 0) close(fd);
}
