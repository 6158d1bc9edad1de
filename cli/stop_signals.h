// The signals around a run: Ctrl-C, SIGTERM and SIGHUP (a closed terminal) ask for a stop that the
// run takes at its next wait, a second one ends the program at once; a reader gone is no signal.
// A program that runs its ports in child processes hands each stop on to them.
#pragma once

// Catches the stop signals until ReleaseStopSignals and ignores lost readers for the rest of the
// process, so that a failed write is an error instead of the end.
void CatchStopSignals();
// Whether a stop was asked for that TakeStopRequest has not taken yet.
bool StopAsked();
void TakeStopRequest();
// Every stop signal from now on is handed on to the process as well, the first one as its stop
// request and a second one to end it at once; until ReleaseStopSignals or StopForwardingTo.
void ForwardStopsTo(long processId);
// The process has ended: no stop is handed on to its id any more, which the system may give to
// another process once the ended one is waited for.
void StopForwardingTo(long processId);
// What a child started now is given (StopChannelOption) to learn of this program's first stop,
// on a platform whose stop signals cannot be handed on; -1 where they can.
long StopChannel();
// A per-port run takes its stop from the program that started it through that channel, not
// from the console; until ReleaseStopSignals. A channel of -1 changes nothing.
void TakeStopsFrom(long channel);
// Threads started between these two calls never take a stop signal, so that the handler always
// runs in the thread that called them, one signal after the other.
void HoldStopSignals();
void LetStopSignalsThrough();
// Puts back what the stop signals did before, and forgets the requests and the processes.
void ReleaseStopSignals();
