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
#include <thread>
#include <vector>

#include "notifier/notifier.h"
#include "notifier/udp_socket_error.h"

namespace {

// Datagrams up to the largest UDP payload are read whole, so none is left half in the queue.
constexpr size_t DatagramBufferSize = 65536;

std::runtime_error SocketError(int error) {
  return UdpSocketError(error == EADDRINUSE, error, strerror(error));
}

void Listen(int socketHandle, int wakeHandle) {
  std::vector<char> buffer(DatagramBufferSize);
  pollfd watched[2] = {{socketHandle, POLLIN, 0}, {wakeHandle, POLLIN, 0}};
  for (;;) {
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents) return;
    if (watched[0].revents & POLLIN) recv(socketHandle, buffer.data(), buffer.size(), MSG_DONTWAIT);
  }
}

}  // namespace

struct UdpDataHandler::Listener {
  int socketHandle = -1;
  int wakeHandles[2] = {-1, -1};  // written to on destruction to end the thread
  std::thread thread;

  ~Listener() {
    if (thread.joinable()) {
      char wake = 0;
      while (write(wakeHandles[1], &wake, 1) < 0 && errno == EINTR) {
      }
      thread.join();
    }
    for (int fd : {socketHandle, wakeHandles[0], wakeHandles[1]})
      if (fd >= 0) close(fd);
  }
};

UdpDataHandler::UdpDataHandler(uint16_t port) : defaultPort(port) {}

UdpDataHandler::~UdpDataHandler() = default;

void UdpDataHandler::Activate() {
  if (active) return;
  auto bound = std::make_unique<Listener>();
  bound->socketHandle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (bound->socketHandle < 0) throw SocketError(errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(defaultPort);
  if (bind(bound->socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      pipe2(bound->wakeHandles, O_CLOEXEC) != 0) {
    throw SocketError(errno);
  }
  bound->thread = std::thread(Listen, bound->socketHandle, bound->wakeHandles[0]);
  listener = std::move(bound);
  active = true;
}
