// Waiting on a socket with poll.
#include <poll.h>

#include <cerrno>

#include "records/socket_wait.h"

namespace records {

SocketWait WaitForSocket(int socket, bool forWriting, int milliseconds) {
  pollfd watched{socket, short(forWriting ? POLLOUT : POLLIN), 0};
  const int ready = poll(&watched, 1, milliseconds);
  if (ready > 0) return SocketWait::Ready;  // an error or hang-up is for libpq to read
  if (ready == 0 || errno == EINTR) return SocketWait::TimedOut;
  return SocketWait::Failed;
}

}  // namespace records
