// Waiting on the server's socket a slice at a time, so that the sender can give up when told to
// stop or when the server takes too long.
#pragma once

namespace records {

enum class SocketWait { Ready, TimedOut, Failed };

SocketWait WaitForSocket(int socket, bool forWriting, int milliseconds);

}  // namespace records
