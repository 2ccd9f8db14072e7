// Socket calls of the test support that the platform layer does not give,
// the same on Linux and Windows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

namespace zqtest {

// A non-blocking TCP socket bound to 127.0.0.1 at an ephemeral port, listening
// or not (a port that refuses connects); throws when it cannot be made.
plat::Socket OpenLoopbackSocket(bool bListen, uint16_t& uPort);
// listen on a bound socket, with the given backlog.
bool Listen(plat::Socket s, int nBacklog);
// A connection waiting on a listening socket, non-blocking; kInvalidSocket when none waits.
plat::Socket AcceptWaiting(plat::Socket sListen);
// One blocking connect to 127.0.0.1; kInvalidSocket when it fails.
plat::Socket ConnectLoopback(uint16_t uPort);
// Two connected stream sockets, non-blocking; false when they cannot be made.
bool MakeSocketPair(plat::Socket aPair[2]);
// Closes with a reset (linger on, time 0) instead of an orderly close.
void CloseWithReset(plat::Socket s);
// The port of the connected peer; 0 when the socket is not connected.
uint16_t PeerPort(plat::Socket s);
// Whether the value still names an open socket.
bool IsSocketOpen(plat::Socket s);
// A UDP socket bound to 127.0.0.1 at an ephemeral port; kInvalidSocket when it
// cannot be made.
plat::Socket OpenLoopbackUdpSocket();
// The UDP endpoints bound to 127.0.0.1, of every process: Wine's table names no
// owner, so a test cannot single out its own.
int LoopbackUdpEndpointCount();
// A write to a peer that has gone fails on this thread instead of raising a
// signal, for the rest of the thread's life.
void NoBrokenPipeSignalsOnThisThread();

// While it lives, a signal for a write to a peer that has gone takes its
// default action, which ends the process, as in a host that never touched it.
// Windows raises no such signal: there it does nothing.
class DefaultBrokenPipeAction {
public:
    DefaultBrokenPipeAction();
    ~DefaultBrokenPipeAction();
    DefaultBrokenPipeAction(const DefaultBrokenPipeAction&) = delete;
    DefaultBrokenPipeAction& operator=(const DefaultBrokenPipeAction&) = delete;

private:
    alignas(16) unsigned char m_abOld[256];
};

// Clears the system's error of the last socket call, and tells whether that
// call (by this thread, made by any code) found the connection reset.
void ClearLastSocketError();
bool LastSocketErrorIsReset();

// The socket's options as the operating system reports them.
int RecvTimeoutMs(plat::Socket s);
bool NoDelayOn(plat::Socket s);
// Whether a process started from this one would get the socket too.
bool IsInheritedByChildren(plat::Socket s);
// Whether a read waits for data (blocking mode) rather than failing at once.
bool IsBlocking(plat::Socket s);

// poll over sockets, in flags of its own.
inline constexpr short kPollIn = 1;
inline constexpr short kPollOut = 2;
// Returned only: a reset, an error, or both sides shut; on Windows also the
// other side's end of stream (WSAPoll reports it as a hang-up).
inline constexpr short kPollHangup = 4;
#ifdef _WIN32
inline constexpr bool kHangupAtEndOfStream = true;
#else
inline constexpr bool kHangupAtEndOfStream = false;
#endif
struct PollEntry {
    plat::Socket s;
    short nEvents;
    short nReturned;
};
// The count of entries with something returned, 0 on time-out, -1 on error. A
// negative time-out waits without bound.
int PollSockets(PollEntry* pEntries, size_t nCount, int nTimeoutMs);

}  // namespace zqtest
