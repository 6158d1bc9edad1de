#!/usr/bin/env python3
"""Runs a command with serial lines of pseudo-terminals for the Windows port tests under Wine.

    win32_test_lines.py COMMAND [ARGUMENT...]

The command finds the lines' device paths in its environment:
  KESTREL_TEST_LINK     two lines joined like a null-modem cable, "PATH PATH": what is written on
                        one is read on the other
  KESTREL_TEST_STALLED  a line whose far end never reads, kept full: a write on it cannot go out
  KESTREL_TEST_HANGUP   a line whose far end goes away as soon as a byte arrives on it
The exit status is the command's.
"""
import fcntl
import os
import select
import subprocess
import sys
import threading
import time
import tty


def open_line():
    """A pseudo-terminal: its far end (the master), its own end kept open so that the line stays
    usable while nobody else holds it, and the device path."""
    master, line = os.openpty()
    tty.setraw(line)
    return master, line, os.ttyname(line)


def relay(ends, hangup):
    """Copies bytes between the two far ends of the link; closes the hang-up line's far end once
    a byte has come on it."""
    watched = list(ends) + [hangup]
    while True:
        ready, _, _ = select.select(watched, [], [])
        for fd in ready:
            try:
                data = os.read(fd, 4096)
            except OSError:
                continue
            if fd == hangup:
                os.close(hangup)
                watched.remove(hangup)
            elif data:
                os.write(ends[1] if fd == ends[0] else ends[0], data)


def keep_full(line):
    """Writes into the line's own end whenever there is room, so that the far end's queue stays
    full: a port that empties its queues when it opens finds it full again a moment later."""
    flags = fcntl.fcntl(line, fcntl.F_GETFL)
    fcntl.fcntl(line, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    while True:
        try:
            while True:
                os.write(line, bytes(4096))
        except BlockingIOError:
            pass
        time.sleep(0.05)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    first, second, stalled, hangup = (open_line() for _ in range(4))
    threading.Thread(target=keep_full, args=(stalled[1],), daemon=True).start()
    threading.Thread(target=relay, args=((first[0], second[0]), hangup[0]), daemon=True).start()
    environment = dict(os.environ,
                       KESTREL_TEST_LINK=f"{first[2]} {second[2]}",
                       KESTREL_TEST_STALLED=stalled[2],
                       KESTREL_TEST_HANGUP=hangup[2])
    return subprocess.call(sys.argv[1:], env=environment)


if __name__ == "__main__":
    sys.exit(main())
