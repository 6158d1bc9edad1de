// The UDP listener on Winsock: binds the port on the default local address and discards every
// datagram in its own thread until the handler is destroyed.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <winsock2.h>
// winsock2.h first: windows.h would otherwise bring in the old winsock.h.
#include <windows.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "notifier/notifier.h"
#include "notifier/udp_socket_error.h"
#include "platform/system_error.h"

namespace {

// Datagrams up to the largest UDP payload are read whole, so none is left half in the queue.
constexpr size_t DatagramBufferSize = 65536;
constexpr WORD WinsockVersion = MAKEWORD(2, 2);

// A port that another socket holds for its exclusive use is refused with WSAEACCES.
std::runtime_error SocketError(int error) {
  return UdpSocketError(error == WSAEADDRINUSE || error == WSAEACCES, error,
                        SystemErrorText(static_cast<uint32_t>(error)));
}

// Winsock is started once for the process and stays started until it ends, like the handler.
void StartWinsock() {
  static std::once_flag started;
  static int failure = 0;
  std::call_once(started, [] {
    WSADATA data;
    failure = WSAStartup(WinsockVersion, &data);
  });
  if (failure != 0) throw SocketError(failure);
}

// Wakes on a datagram or on the stop event; a datagram is read and dropped, and the socket's
// read event comes again while more are queued.
void Listen(SOCKET socketHandle, WSAEVENT readable, HANDLE stop) {
  std::vector<char> buffer(DatagramBufferSize);
  const WSAEVENT events[2] = {stop, readable};
  for (;;) {
    DWORD woken = WSAWaitForMultipleEvents(2, events, FALSE, WSA_INFINITE, FALSE);
    if (woken != WSA_WAIT_EVENT_0 + 1) return;
    WSANETWORKEVENTS happened;
    WSAEnumNetworkEvents(socketHandle, readable, &happened);
    recv(socketHandle, buffer.data(), static_cast<int>(buffer.size()), 0);
  }
}

}  // namespace

struct UdpDataHandler::Listener {
  SOCKET socketHandle = INVALID_SOCKET;
  WSAEVENT readable = WSA_INVALID_EVENT;
  HANDLE stop = nullptr;  // set on destruction to end the thread
  std::thread thread;

  ~Listener() {
    if (thread.joinable()) {
      SetEvent(stop);
      thread.join();
    }
    if (socketHandle != INVALID_SOCKET) closesocket(socketHandle);
    if (readable != WSA_INVALID_EVENT) WSACloseEvent(readable);
    if (stop) CloseHandle(stop);
  }
};

UdpDataHandler::UdpDataHandler(uint16_t port) : defaultPort(port) {}

UdpDataHandler::~UdpDataHandler() = default;

void UdpDataHandler::Activate() {
  if (active) return;
  StartWinsock();
  auto bound = std::make_unique<Listener>();
  bound->socketHandle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (bound->socketHandle == INVALID_SOCKET) throw SocketError(WSAGetLastError());
  // Without it another program could bind the same port with SO_REUSEADDR and take its datagrams.
  BOOL exclusive = TRUE;
  setsockopt(bound->socketHandle, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
             reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(defaultPort);
  if (bind(bound->socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw SocketError(WSAGetLastError());
  }
  bound->readable = WSACreateEvent();
  bound->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (bound->readable == WSA_INVALID_EVENT || !bound->stop ||
      WSAEventSelect(bound->socketHandle, bound->readable, FD_READ) != 0) {
    throw SocketError(WSAGetLastError());
  }
  bound->thread = std::thread(Listen, bound->socketHandle, bound->readable, bound->stop);
  listener = std::move(bound);
  active = true;
}
