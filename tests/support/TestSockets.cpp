#include "tests/support/TestSockets.h"

#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#endif

namespace zqtest {

namespace {

// Port and address go in network byte order. Port 0 asks bind to choose a free one.
sockaddr_in Loopback(uint16_t uPort) {
    sockaddr_in stAddr{};
    stAddr.sin_family = AF_INET;
    stAddr.sin_port = htons(uPort);
    stAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return stAddr;
}

// Reads back the port that bind chose, in host order. 0 can stand for failure because a bound TCP
// socket never has port 0.
uint16_t BoundPort(plat::Socket s) {
    sockaddr_in stAddr{};
    socklen_t nLen = sizeof stAddr;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&stAddr), &nLen) != 0) return 0;
    return ntohs(stAddr.sin_port);
}

// The test support's own start of Windows Sockets, once per process and never
// undone, so that it leaves the library's counted starts alone.
void StartSockets() {
#ifdef _WIN32
    static const int nStarted = [] {
        WSADATA stData;
        return ::WSAStartup(0x0202, &stData);
    }();
    (void)nStarted;
#endif
}

}  // namespace

// The condition runs left to right and stops at the first step that fails, so listen follows bind
// and the port is read last. Without bListen the port stays taken but connects to it are refused,
// until Listen is called on the socket.
plat::Socket OpenLoopbackSocket(bool bListen, uint16_t& uPort) {
    StartSockets();
    const plat::Socket s = plat::OpenStreamSocket();
    const sockaddr_in stAddr = Loopback(0);
    if (s == plat::kInvalidSocket ||
        ::bind(s, reinterpret_cast<const sockaddr*>(&stAddr), sizeof stAddr) != 0 ||
        (bListen && ::listen(s, 16) != 0) || plat::SetNonBlocking(s, true) != 0 ||
        (uPort = BoundPort(s)) == 0) {
        plat::CloseSocket(s);
        throw std::runtime_error("loopback socket");
    }
    return s;
}

bool Listen(plat::Socket s, int nBacklog) { return ::listen(s, nBacklog) == 0; }

// Expects a non-blocking listener, such as OpenLoopbackSocket makes. On a blocking one, accept
// would wait for a client instead of reporting that none is there.
plat::Socket AcceptWaiting(plat::Socket sListen) {
#ifdef _WIN32
    const SOCKET s = ::accept(sListen, nullptr, nullptr);
    if (s == INVALID_SOCKET) return plat::kInvalidSocket;
#else
    // The close-on-exec flag is set in the same call, so a child started by another thread in
    // between cannot inherit the socket.
    const int s = ::accept4(sListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) return plat::kInvalidSocket;
#endif
    // On Linux an accepted socket does not take over the listener's non-blocking mode, so it is
    // set here.
    plat::SetNonBlocking(s, true);
    return s;
}

plat::Socket ConnectLoopback(uint16_t uPort) {
    StartSockets();
    const plat::Socket s = plat::OpenStreamSocket();
    if (s == plat::kInvalidSocket) return s;
    // The address is passed in network order, the port as the caller gave it.
    if (plat::Connect(s, htonl(INADDR_LOOPBACK), uPort) != 0) {
        plat::CloseSocket(s);
        return plat::kInvalidSocket;
    }
    return s;
}

bool MakeSocketPair(plat::Socket aPair[2]) {
#ifdef _WIN32
    // No socketpair here: a loopback connection does the same.
    uint16_t uPort = 0;
    const plat::Socket sListen = OpenLoopbackSocket(true, uPort);
    // Connecting before accepting works on one thread, because the system completes the connection
    // from the listen backlog.
    aPair[0] = ConnectLoopback(uPort);
    aPair[1] = plat::kInvalidSocket;
    // The new connection may not be ready to accept at once, so this tries up to 100 times and
    // stops early when the connect has failed.
    for (int i = 0; i < 100 && aPair[0] != plat::kInvalidSocket && aPair[1] == plat::kInvalidSocket; ++i) {
        plat::WaitSocket(sListen, false, 100);
        aPair[1] = AcceptWaiting(sListen);
    }
    plat::CloseSocket(sListen);
    if (aPair[0] == plat::kInvalidSocket || aPair[1] == plat::kInvalidSocket) {
        plat::CloseSocket(aPair[0]);
        plat::CloseSocket(aPair[1]);
        return false;
    }
    // Only the connecting end needs this, as AcceptWaiting has already switched the other.
    plat::SetNonBlocking(aPair[0], true);
    return true;
#else
    int a[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, a) != 0) return false;
    aPair[0] = a[0];
    aPair[1] = a[1];
    return true;
#endif
}

// Unsent data is thrown away, and the peer's next read reports a reset instead of an end of
// stream. The option has to be set before the close, which acts on it.
void CloseWithReset(plat::Socket s) {
    linger stLinger{};
    stLinger.l_onoff = 1;
    stLinger.l_linger = 0;
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&stLinger), sizeof stLinger);
    plat::CloseSocket(s);
}

uint16_t PeerPort(plat::Socket s) {
    sockaddr_in stPeer{};
    socklen_t nLen = sizeof stPeer;
    if (::getpeername(s, reinterpret_cast<sockaddr*>(&stPeer), &nLen) != 0) return 0;
    return ntohs(stPeer.sin_port);
}

// Asking for the socket type changes nothing on the socket. A closed descriptor fails the query,
// and so does one that now names a plain file, but a number reused for another socket counts as
// open.
bool IsSocketOpen(plat::Socket s) {
    int nType = 0;
    socklen_t nLen = sizeof nType;
    return ::getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&nType), &nLen) == 0;
}

plat::Socket OpenLoopbackUdpSocket() {
    StartSockets();
    const sockaddr_in stAddr = Loopback(0);
#ifdef _WIN32
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return plat::kInvalidSocket;
#else
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return plat::kInvalidSocket;
#endif
    if (::bind(s, reinterpret_cast<const sockaddr*>(&stAddr), sizeof stAddr) != 0) {
        plat::CloseSocket(s);
        return plat::kInvalidSocket;
    }
    return s;
}

int LoopbackUdpEndpointCount() {
#ifdef _WIN32
    std::vector<unsigned char> vBuf;
    ULONG uSize = 0;
    DWORD rc;
    // The first call passes no buffer and only learns the size. The loop repeats because the table
    // can grow between two calls.
    while ((rc = ::GetUdpTable(vBuf.empty() ? nullptr : reinterpret_cast<MIB_UDPTABLE*>(vBuf.data()), &uSize,
                               FALSE)) == ERROR_INSUFFICIENT_BUFFER)
        vBuf.resize(uSize);
    if (rc != NO_ERROR) throw std::runtime_error("GetUdpTable");
    if (vBuf.empty()) return 0;
    const auto* pTable = reinterpret_cast<const MIB_UDPTABLE*>(vBuf.data());
    int n = 0;
    for (DWORD i = 0; i < pTable->dwNumEntries; ++i)
        if (pTable->table[i].dwLocalAddr == htonl(INADDR_LOOPBACK)) ++n;
    return n;
#else
    // The kernel writes each address as the hexadecimal of its 32 bits in
    // memory order: 127.0.0.1 is 0100007F on this little-endian machine.
    std::ifstream is("/proc/net/udp");
    if (!is) throw std::runtime_error("cannot read /proc/net/udp");
    std::string strLine;
    std::getline(is, strLine);  // column titles
    int n = 0;
    while (std::getline(is, strLine)) {
        std::istringstream fields(strLine);
        std::string strSlot, strLocal;
        // The second field is address:port, as in "0100007F:0035", so a match at position 0
        // compares the whole address and leaves the port open.
        if (fields >> strSlot >> strLocal && strLocal.rfind("0100007F:", 0) == 0) ++n;
    }
    return n;
#endif
}

// A blocked signal stays pending, and the write returns EPIPE. The mask belongs to the thread, and
// threads it starts later inherit it. DefaultBrokenPipeAction does not undo this, since a blocked
// signal is not delivered whatever its action is.
void NoBrokenPipeSignalsOnThisThread() {
#ifndef _WIN32
    sigset_t stSet;
    sigemptyset(&stSet);
    sigaddset(&stSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &stSet, nullptr);
#endif
}

#ifdef _WIN32
DefaultBrokenPipeAction::DefaultBrokenPipeAction() : m_abOld{} {}
DefaultBrokenPipeAction::~DefaultBrokenPipeAction() = default;
#else
// Keeps the previous action in m_abOld, as raw bytes, for the destructor to put back. The action
// belongs to the whole process, so objects whose lives overlap must end in reverse order of their
// making.
DefaultBrokenPipeAction::DefaultBrokenPipeAction() {
    static_assert(sizeof(struct sigaction) <= sizeof m_abOld, "signal action does not fit");
    struct sigaction stDefault {};
    stDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &stDefault, reinterpret_cast<struct sigaction*>(m_abOld));
}

DefaultBrokenPipeAction::~DefaultBrokenPipeAction() {
    ::sigaction(SIGPIPE, reinterpret_cast<const struct sigaction*>(m_abOld), nullptr);
}
#endif

// Call this before the socket call under test: on Linux a call that succeeds leaves errno as it
// was, so an older reset would still show. Both systems keep the value per thread.
void ClearLastSocketError() {
#ifdef _WIN32
    ::WSASetLastError(0);
#else
    errno = 0;
#endif
}

bool LastSocketErrorIsReset() {
#ifdef _WIN32
    return ::WSAGetLastError() == WSAECONNRESET;
#else
    return errno == ECONNRESET;
#endif
}

// Windows keeps the time-out in milliseconds, Linux in seconds and microseconds. -1 means the
// query failed, 0 that no time-out is set.
int RecvTimeoutMs(plat::Socket s) {
#ifdef _WIN32
    DWORD dwMs = 0;
    int nLen = sizeof dwMs;
    if (::getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&dwMs), &nLen) != 0) return -1;
    return static_cast<int>(dwMs);
#else
    timeval tv{};
    socklen_t nLen = sizeof tv;
    if (::getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, &nLen) != 0) return -1;
    // 1 second and 500000 microseconds give 1000 + 500 = 1500.
    return static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
#endif
}

bool NoDelayOn(plat::Socket s) {
    int nOn = 0;
    socklen_t nLen = sizeof nOn;
    return ::getsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&nOn), &nLen) == 0 &&
           nOn != 0;
}

bool IsInheritedByChildren(plat::Socket s) {
#ifdef _WIN32
    DWORD dwFlags = 0;
    return ::GetHandleInformation(reinterpret_cast<HANDLE>(s), &dwFlags) != 0 &&
           (dwFlags & HANDLE_FLAG_INHERIT) != 0;
#else
    // A descriptor passes to a started program unless FD_CLOEXEC is set. A failed query gives -1
    // and counts as not inherited.
    const int nFlags = ::fcntl(s, F_GETFD);
    return nFlags >= 0 && (nFlags & FD_CLOEXEC) == 0;
#endif
}

bool IsBlocking(plat::Socket s) {
#ifdef _WIN32
    // Windows cannot report the mode: a peek with nothing to read tells it,
    // under a receive time-out short enough not to hold the test.
    const int nSaved = RecvTimeoutMs(s);
    plat::SetRecvTimeout(s, 1);
    char c;
    // Peeking leaves waiting data in place for the real reader. A blocking socket runs into the
    // time-out, which is a different error from WSAEWOULDBLOCK.
    const int rc = ::recv(s, &c, 1, MSG_PEEK);
    // Taken before the time-out is put back, since that call may change the last error.
    const int nError = ::WSAGetLastError();
    plat::SetRecvTimeout(s, nSaved);
    return rc >= 0 || nError != WSAEWOULDBLOCK;
#else
    return (::fcntl(s, F_GETFL) & O_NONBLOCK) == 0;
#endif
}

// Translates the entries to the system's poll structures and the results back. On success every
// nReturned is overwritten, with 0 where nothing happened; on -1 they keep their old values. An
// entry with nEvents 0 can still return kPollHangup, because the system reports hang-ups and
// errors unasked.
int PollSockets(PollEntry* pEntries, size_t nCount, int nTimeoutMs) {
#ifdef _WIN32
    std::vector<WSAPOLLFD> vPoll(nCount);
    for (size_t i = 0; i < nCount; ++i) {
        vPoll[i].fd = pEntries[i].s;
        vPoll[i].events = static_cast<short>(((pEntries[i].nEvents & kPollIn) ? POLLRDNORM : 0) |
                                             ((pEntries[i].nEvents & kPollOut) ? POLLWRNORM : 0));
    }
    const int rc = ::WSAPoll(vPoll.data(), static_cast<ULONG>(nCount), nTimeoutMs);
    if (rc == SOCKET_ERROR) return -1;
    for (size_t i = 0; i < nCount; ++i) {
        const short r = vPoll[i].revents;
        pEntries[i].nReturned = static_cast<short>(((r & POLLRDNORM) ? kPollIn : 0) |
                                                   ((r & POLLWRNORM) ? kPollOut : 0) |
                                                   ((r & (POLLHUP | POLLERR | POLLNVAL)) ? kPollHangup : 0));
    }
    return rc;
#else
    std::vector<pollfd> vPoll(nCount);
    for (size_t i = 0; i < nCount; ++i) {
        vPoll[i].fd = pEntries[i].s;
        vPoll[i].events = static_cast<short>(((pEntries[i].nEvents & kPollIn) ? POLLIN : 0) |
                                             ((pEntries[i].nEvents & kPollOut) ? POLLOUT : 0));
    }
    int rc;
    do {
        // A signal handler that interrupts the wait is no error to the caller, so the poll is made
        // again.
        rc = ::poll(vPoll.data(), nCount, nTimeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) return -1;
    for (size_t i = 0; i < nCount; ++i) {
        const short r = vPoll[i].revents;
        // Flags add up: data followed by a hang-up gives kPollIn | kPollHangup, 1 + 4 = 5.
        pEntries[i].nReturned = static_cast<short>(((r & POLLIN) ? kPollIn : 0) |
                                                   ((r & POLLOUT) ? kPollOut : 0) |
                                                   ((r & (POLLHUP | POLLERR | POLLNVAL)) ? kPollHangup : 0));
    }
    return rc;
#endif
}

}  // namespace zqtest
