// The operations the library needs from the operating system, in the terms the
// rest of the code uses (Windows Sockets numbering, adapter list, wall clock).
// This is the only folder that includes operating-system headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// ---- sockets ---------------------------------------------------------------

#ifdef _WIN32
using Socket = uintptr_t;  // SOCKET
inline constexpr Socket kInvalidSocket = ~static_cast<Socket>(0);
#else
using Socket = int;
inline constexpr Socket kInvalidSocket = -1;
#endif

// Windows Sockets error numbers used by name elsewhere.
inline constexpr int kWsaEWouldBlock = 10035;
inline constexpr int kWsaEIsConn = 10056;
inline constexpr int kWsaETimedOut = 10060;
inline constexpr int kWsaEConnRefused = 10061;
inline constexpr int kWsaEConnReset = 10054;

// Counted start and clean-up of the socket interface; they balance like their
// Windows namesakes. Start returns 0 on success.
int WSAStartup(uint16_t wVersion);
int WSACleanup();
int SocketStartupCount();  // how many starts are not yet cleaned up

// The error of the calling thread's last socket call, in Windows Sockets
// numbering.
int WSAGetLastError();
// The calling thread's last system error (what GetLastError reports).
unsigned long GetLastError();
#ifndef _WIN32
// Maps an errno value onto the Windows Sockets numbering.
int WsaErrorFromErrno(int nErrno);
#endif
// strerror as the target platform's C library answers it: socket error numbers
// are unknown to it.
std::string ErrorText(int nError);

// An IPv4 stream socket, or kInvalidSocket (the error is kept for
// WSAGetLastError).
Socket OpenStreamSocket();
int SetNoDelay(Socket s);
int SetRecvTimeout(Socket s, int nMilliseconds);
int SetNonBlocking(Socket s, bool bOn);
// One connect; 0 or -1 with the error kept for WSAGetLastError. On a blocking
// socket it waits until the connection is made or fails, and a connect that
// gets no answer fails with 10060 (WSAETIMEDOUT) after kConnectTimeoutMs,
// however often signals arrive; the socket is blocking again afterwards. On a
// non-blocking socket it only starts the connect, as connect does.
int Connect(Socket s, uint32_t uAddrNetOrder, uint16_t uPort);

// Windows gives up a connect that gets no answer after about 21 s by itself
// (the first SYN and two retransmissions, 3 + 6 + 12 s), and its own connect is
// used as it is. Linux retries for over two minutes, so its side bounds the
// connect to the same 21 s.
#ifdef _WIN32
inline constexpr bool kConnectTimeoutIsTheLibrarys = false;
#else
inline constexpr bool kConnectTimeoutIsTheLibrarys = true;
#endif
inline constexpr int kConnectTimeoutMs = 21000;
// Tests: shortens the bound where kConnectTimeoutIsTheLibrarys; 0 or less
// restores kConnectTimeoutMs. Elsewhere it changes nothing.
void SetConnectTimeoutMs(int nMilliseconds);
int CloseSocket(Socket s);

// One send or receive on a connected socket, as send and recv answer: a byte
// count, or -1 with the error kept for WSAGetLastError. A send to a connection
// the peer has reset fails with an error and never raises a signal.
int Send(Socket s, const void* pData, int nLen);
int Recv(Socket s, void* pData, int nLen);

// inet_addr: 255.255.255.255 (INADDR_NONE) for a text that does not convert.
uint32_t InetAddr(const char* psz);
std::string InetNtoa(uint32_t uAddrNetOrder);

// Shuts the sending side of a connection (shutdown with SD_SEND): the peer
// reads to the end of what was sent, then sees the end of the stream.
int ShutdownSend(Socket s);

// A signal that ends a socket wait early. Once raised it stays raised until it
// is cleared; any thread may raise it, any number of times. It is the library's
// alone: an eventfd on Linux, an unnamed event on Windows, neither of them a
// socket or reachable from outside the process. One that could not be made (no
// descriptor or handle left) is never raised, and waits on it run to their
// time-out.
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void Raise();
    // Takes back a raise, so that a wait that woke for nothing can go on
    // waiting; raises after it are seen again.
    void Clear();
    bool IsOpen() const;

private:
    friend int WaitSocket(Socket s, bool bWrite, int nTimeoutMs, const WakeSignal* pWake);
#ifdef _WIN32
    void* m_hEvent = nullptr;  // HANDLE of a manual-reset event
#else
    int m_nEventFd = -1;
#endif
};

inline constexpr int kWaitWoken = 2;
// Waits until the socket is readable (bWrite false) or writable, or pWake (may
// be null) is raised; the result is 1 ready, 0 timed out, -1 error, kWaitWoken
// raised and the socket not ready. A socket that is ready wins over the wake. A
// negative time-out waits without bound. The time-out bounds the whole call,
// however often a signal interrupts it.
// On Windows a wait with a wake selects the socket's events for itself for the
// time of the call: the socket is left non-blocking, and two such waits on one
// socket must not overlap (waits without a wake may overlap anything).
int WaitSocket(Socket s, bool bWrite, int nTimeoutMs, const WakeSignal* pWake = nullptr);

// ---- trust store -----------------------------------------------------------

// Whether the system keeps its trusted roots in a store of its own, apart from
// any file. Then OpenSSL's built-in default paths name nothing the system
// maintains (and perhaps a folder anyone may create), so only the files a
// deployment names through SSL_CERT_FILE and SSL_CERT_DIR are read besides it.
// On Linux the files of OpenSSL's default paths are the system's store.
#ifdef _WIN32
inline constexpr bool kRootStoreApartFromFiles = true;
#else
inline constexpr bool kRootStoreApartFromFiles = false;
#endif

// A variable of the process's environment; false when it is unset or empty.
// On Windows it is read from the process itself, not from this library's C
// runtime, whose copy misses what a host sets through the system or through a
// runtime of its own; the value comes as UTF-8, which OpenSSL takes for paths.
bool GetProcessEnvironment(const char* pszName, std::string& strValue);

// Calls pfnAdd once per certificate of the system's root store (DER bytes);
// returns how many. None on Linux, where OpenSSL's default paths are the
// system store.
int ForEachSystemRootCertificate(void (*pfnAdd)(const unsigned char* pDer, size_t nLen, void* pCtx),
                                 void* pCtx);

// ---- name lookup -----------------------------------------------------------

// IPv4 addresses of a name in the resolver's order (network byte order); false
// when the name has none. Thread-safe. A dotted numeric text resolves to itself.
// The system's lookup starts the socket interface first, once more on each call,
// and never cleans it up.
using NameLookup = bool (*)(const std::string& strName, std::vector<uint32_t>& vAddrs);
bool LookupIPv4(const std::string& strName, std::vector<uint32_t>& vAddrs);
// Replaces the lookup (tests); null restores the system's.
void SetNameLookup(NameLookup pfnLookup);

// ---- adapters --------------------------------------------------------------

inline constexpr int kOperStatusUp = 1;
inline constexpr int kOperStatusDown = 2;

struct Adapter {
    int nOperStatus = kOperStatusDown;
    // One entry per gateway address listed; false for an entry that carries no
    // socket address.
    std::vector<bool> vGatewayHasAddress;
    unsigned char abHardware[8] = {};  // the address field; the first six bytes are used
    unsigned nHardwareLength = 0;
};

// The adapter list in the system's order; 0 on success, any other value when it
// cannot be read.
using AdapterSource = int (*)(std::vector<Adapter>& vAdapters);
int GetAdapters(std::vector<Adapter>& vAdapters);
// Replaces the adapter list (tests); null restores the system's.
void SetAdapterSource(AdapterSource pfnSource);

// ---- host, clock, threads, files --------------------------------------------

// gethostname into a buffer; 0 on success.
using HostNameSource = int (*)(char* pszBuf, size_t nLen);
int GetHostName(char* pszBuf, size_t nLen);
void SetHostNameSource(HostNameSource pfnSource);  // tests; null restores

// Whole seconds of the wall clock since 1970.
using WallClockSource = int64_t (*)();
int64_t WallClockSeconds();
void SetWallClockSource(WallClockSource pfnSource);  // tests; null restores

struct LocalTime {
    int nYear, nMonth, nDay, nHour, nMinute, nSecond, nMilliseconds;
};
LocalTime GetLocalTime();

unsigned long CurrentThreadId();

// Keeps the module holding this library (the DLL or shared library, or the
// program it is linked into) loaded until the process ends, so that no thread
// the library starts is left in unmapped code when the host unloads it. Call
// before starting such a thread; further calls change nothing.
void KeepLibraryLoaded();

bool PathExists(const char* pszPath);
// Makes one directory; true when it exists afterwards.
bool MakeDirectory(const char* pszPath);

// A file opened for appending in text mode (each line feed is written as
// CR LF), created when missing, and shared: other openers may read and write it
// while it is open. A file that does not open stays failed, and writing to it
// has no effect.
class AppendFile {
public:
    explicit AppendFile(const char* pszPath);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    bool IsOpen() const { return m_pFile != nullptr; }
    void WriteAndFlush(const std::string& strText);

private:
    std::FILE* m_pFile;
};

}  // namespace plat
