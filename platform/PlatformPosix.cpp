// The Linux side: POSIX and Linux calls that behave as the Windows interfaces
// the rest of the code is written for (Windows Sockets numbering, counted
// start-up, text-mode shared log files).
#ifndef _WIN32

#include "platform/Platform.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/PlatformSides.h"

namespace plat {

namespace {

std::atomic<int> g_nStartups{0};
thread_local int t_nLastSocketError = 0;

void KeepSocketError() { t_nLastSocketError = WsaErrorFromErrno(errno); }

struct ErrnoName {
    int nErrno;
    int nWsa;
};

// errno values onto the Windows Sockets numbers that name the same condition.
constexpr ErrnoName kErrnoToWsa[] = {
    {EINTR, 10004},           {EBADF, 10009},         {EACCES, 10013},
    {EFAULT, 10014},          {EINVAL, 10022},        {EMFILE, 10024},
    {ENFILE, 10024},          {EWOULDBLOCK, 10035},   {EINPROGRESS, 10036},
    {EALREADY, 10037},        {ENOTSOCK, 10038},      {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},
    {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},  {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},      {ENETUNREACH, 10051},
    {ENETRESET, 10052},       {ECONNABORTED, 10053},  {ECONNRESET, 10054},
    {EPIPE, 10054},           {ENOBUFS, 10055},       {EISCONN, 10056},
    {ENOTCONN, 10057},        {ESHUTDOWN, 10058},     {ETOOMANYREFS, 10059},
    {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},  {ELOOP, 10062},
    {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},     {EHOSTUNREACH, 10065},
    {ENOTEMPTY, 10066},       {EUSERS, 10068},        {EDQUOT, 10069},
    {ESTALE, 10070},          {EREMOTE, 10071},       {ENOMEM, 8},
};

}  // namespace

bool SystemLookupIPv4(const std::string& strName, std::vector<uint32_t>& vAddrs) {
    vAddrs.clear();
    hostent stHost{};
    hostent* pResult = nullptr;
    int nHostErr = 0;
    std::vector<char> vBuf(1024);
    for (;;) {
        int rc = gethostbyname_r(strName.c_str(), &stHost, vBuf.data(), vBuf.size(), &pResult,
                                 &nHostErr);
        if (rc == ERANGE && vBuf.size() < (1u << 20)) {
            vBuf.resize(vBuf.size() * 2);
            continue;
        }
        if (rc != 0 || pResult == nullptr || pResult->h_addrtype != AF_INET) return false;
        break;
    }
    for (char** pp = pResult->h_addr_list; *pp != nullptr; ++pp) {
        uint32_t uAddr;
        std::memcpy(&uAddr, *pp, sizeof uAddr);
        vAddrs.push_back(uAddr);
    }
    return !vAddrs.empty();
}

namespace {

// Interfaces that have a gateway: the kernel's IPv4 and IPv6 route tables list
// the device of every route with a next hop.
std::set<std::string> InterfacesWithGateway() {
    std::set<std::string> setNames;
    std::ifstream v4("/proc/net/route");
    std::string strLine;
    std::getline(v4, strLine);  // column titles
    while (std::getline(v4, strLine)) {
        std::istringstream is(strLine);
        std::string strIface, strDest, strGateway;
        if (is >> strIface >> strDest >> strGateway && strGateway != "00000000")
            setNames.insert(strIface);
    }
    std::ifstream v6("/proc/net/ipv6_route");
    while (std::getline(v6, strLine)) {
        std::istringstream is(strLine);
        std::string aField[10];
        bool bOk = true;
        for (auto& s : aField) bOk = bOk && static_cast<bool>(is >> s);
        if (bOk && aField[4].find_first_not_of('0') != std::string::npos)
            setNames.insert(aField[9]);
    }
    return setNames;
}

}  // namespace

int SystemAdapters(std::vector<Adapter>& vAdapters) {
    vAdapters.clear();
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0) return 1;
    const std::set<std::string> setGateway = InterfacesWithGateway();
    for (ifaddrs* p = pList; p != nullptr; p = p->ifa_next) {
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_PACKET) continue;
        const auto* pLink = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
        Adapter stAdapter;
        const bool bUp = (p->ifa_flags & IFF_UP) && (p->ifa_flags & IFF_RUNNING);
        stAdapter.nOperStatus = bUp ? kOperStatusUp : kOperStatusDown;
        if (setGateway.count(p->ifa_name)) stAdapter.vGatewayHasAddress.push_back(true);
        stAdapter.nHardwareLength = pLink->sll_halen;
        std::memcpy(stAdapter.abHardware, pLink->sll_addr,
                    std::min<size_t>(sizeof stAdapter.abHardware, sizeof pLink->sll_addr));
        vAdapters.push_back(stAdapter);
    }
    freeifaddrs(pList);
    return 0;
}

int SystemHostName(char* pszBuf, size_t nLen) { return gethostname(pszBuf, nLen) == 0 ? 0 : -1; }

int WSAStartup(uint16_t) {
    ++g_nStartups;
    return 0;
}

int WSACleanup() {
    int n = g_nStartups.load();
    while (n > 0 && !g_nStartups.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0 ? 0 : -1;
}

int SocketStartupCount() { return g_nStartups.load(); }

int WSAGetLastError() { return t_nLastSocketError; }

unsigned long GetLastError() { return static_cast<unsigned long>(errno); }

int WsaErrorFromErrno(int nErrno) {
    for (const auto& e : kErrnoToWsa)
        if (e.nErrno == nErrno) return e.nWsa;
    return nErrno == 0 ? 0 : 10107;  // WSASYSCALLFAILURE: no closer name
}

std::string ErrorText(int nError) {
    if (nError >= 0 && nError < 10000) {
        char aBuf[256];
        return strerror_r(nError, aBuf, sizeof aBuf);
    }
    return "Unknown error";
}

Socket OpenStreamSocket() {
    Socket s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        KeepSocketError();
        return kInvalidSocket;
    }
    t_nLastSocketError = 0;
    return s;
}

int SetNoDelay(Socket s) {
    int nOn = 1;
    return ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof nOn);
}

int SetRecvTimeout(Socket s, int nMilliseconds) {
    timeval tv{};
    tv.tv_sec = nMilliseconds / 1000;
    tv.tv_usec = (nMilliseconds % 1000) * 1000;
    return ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

int SetNonBlocking(Socket s, bool bOn) {
    int nFlags = ::fcntl(s, F_GETFL, 0);
    if (nFlags < 0) return -1;
    nFlags = bOn ? (nFlags | O_NONBLOCK) : (nFlags & ~O_NONBLOCK);
    return ::fcntl(s, F_SETFL, nFlags);
}

namespace {
std::atomic<int> g_nConnectTimeoutMs{kConnectTimeoutMs};
}  // namespace

void SetConnectTimeoutMs(int nMilliseconds) {
    g_nConnectTimeoutMs.store(nMilliseconds > 0 ? nMilliseconds : kConnectTimeoutMs);
}

// A blocking connect is run as a non-blocking one and a bounded wait: the
// kernel's own retries its SYN for over two minutes, and calling connect again
// after a signal only waits on for the same connection. The mode the caller
// set is put back on every path.
int Connect(Socket s, uint32_t uAddrNetOrder, uint16_t uPort) {
    sockaddr_in stAddr{};
    stAddr.sin_family = AF_INET;
    stAddr.sin_port = htons(uPort);
    stAddr.sin_addr.s_addr = uAddrNetOrder;
    const int nFlags = ::fcntl(s, F_GETFL, 0);
    const bool bBlocking = nFlags >= 0 && (nFlags & O_NONBLOCK) == 0;
    if (bBlocking) ::fcntl(s, F_SETFL, nFlags | O_NONBLOCK);
    int nError = 0;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&stAddr), sizeof stAddr) != 0) nError = errno;
    if (bBlocking && (nError == EINPROGRESS || nError == EINTR)) {
        const int nReady = WaitSocket(s, true, g_nConnectTimeoutMs.load());
        socklen_t nLen = sizeof nError;
        if (nReady == 0)
            nError = ETIMEDOUT;
        else if (nReady < 0 || ::getsockopt(s, SOL_SOCKET, SO_ERROR, &nError, &nLen) != 0)
            nError = errno;
    }
    if (bBlocking) ::fcntl(s, F_SETFL, nFlags);
    t_nLastSocketError = WsaErrorFromErrno(nError);
    return nError == 0 ? 0 : -1;
}

int CloseSocket(Socket s) { return s < 0 ? -1 : ::close(s); }

uint32_t InetAddr(const char* psz) { return ::inet_addr(psz); }

std::string InetNtoa(uint32_t uAddrNetOrder) {
    char aBuf[INET_ADDRSTRLEN] = {};
    in_addr stAddr{};
    stAddr.s_addr = uAddrNetOrder;
    ::inet_ntop(AF_INET, &stAddr, aBuf, sizeof aBuf);
    return aBuf;
}

int ShutdownSend(Socket s) { return ::shutdown(s, SHUT_WR); }

WakeSignal::WakeSignal() : m_nEventFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
    if (IsOpen()) ::close(m_nEventFd);
}

bool WakeSignal::IsOpen() const { return m_nEventFd >= 0; }

void WakeSignal::Raise() {
    if (!IsOpen()) return;
    const uint64_t uOne = 1;
    // Only a counter at its maximum refuses, and that one is raised already.
    [[maybe_unused]] const ssize_t n = ::write(m_nEventFd, &uOne, sizeof uOne);
}

void WakeSignal::Clear() {
    if (!IsOpen()) return;
    uint64_t uCount;
    // Reading takes the whole count; a signal that is not raised has nothing to read.
    [[maybe_unused]] const ssize_t n = ::read(m_nEventFd, &uCount, sizeof uCount);
}

int WaitSocket(Socket s, bool bWrite, int nTimeoutMs, const WakeSignal* pWake) {
    pollfd aPoll[2] = {};
    aPoll[0].fd = s;
    aPoll[0].events = bWrite ? POLLOUT : POLLIN;
    nfds_t nCount = 1;
    if (pWake != nullptr && pWake->IsOpen()) {
        aPoll[1].fd = pWake->m_nEventFd;
        aPoll[1].events = POLLIN;
        nCount = 2;
    }
    const auto tDeadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    int nWait = nTimeoutMs;
    int rc;
    for (;;) {
        rc = ::poll(aPoll, nCount, nWait);
        if (rc >= 0 || errno != EINTR) break;
        if (nTimeoutMs < 0) continue;
        // A signal must not stretch the bound: wait only for what remains.
        const auto nLeftMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 tDeadline - std::chrono::steady_clock::now())
                                 .count();
        nWait = nLeftMs > 0 ? static_cast<int>(nLeftMs) : 0;
    }
    if (rc < 0) {
        KeepSocketError();
        return -1;
    }
    if (rc == 0) return 0;
    if (aPoll[0].revents != 0) return 1;
    return kWaitWoken;
}

int Send(Socket s, const void* pData, int nLen) {
    ssize_t n;
    do {
        n = ::send(s, pData, static_cast<size_t>(nLen), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        KeepSocketError();
        return -1;
    }
    return static_cast<int>(n);
}

int Recv(Socket s, void* pData, int nLen) {
    ssize_t n;
    do {
        n = ::recv(s, pData, static_cast<size_t>(nLen), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        KeepSocketError();
        return -1;
    }
    return static_cast<int>(n);
}

bool GetProcessEnvironment(const char* pszName, std::string& strValue) {
    const char* psz = std::getenv(pszName);
    strValue = psz != nullptr ? psz : "";
    return !strValue.empty();
}

int ForEachSystemRootCertificate(void (*)(const unsigned char*, size_t, void*), void*) {
    return 0;
}

LocalTime GetLocalTime() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm stTm{};
    ::localtime_r(&ts.tv_sec, &stTm);
    return {stTm.tm_year + 1900, stTm.tm_mon + 1, stTm.tm_mday, stTm.tm_hour,
            stTm.tm_min,         stTm.tm_sec,     static_cast<int>(ts.tv_nsec / 1000000)};
}

unsigned long CurrentThreadId() { return static_cast<unsigned long>(::syscall(SYS_gettid)); }

// One more reference to the library's own file, marked never to be unloaded;
// for a program the name matches no loaded library and nothing changes.
void KeepLibraryLoaded() {
    Dl_info stInfo{};
    if (::dladdr(reinterpret_cast<void*>(&KeepLibraryLoaded), &stInfo) == 0 || stInfo.dli_fname == nullptr)
        return;
    ::dlopen(stInfo.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

bool PathExists(const char* pszPath) { return ::access(pszPath, F_OK) == 0; }

bool MakeDirectory(const char* pszPath) {
    return ::mkdir(pszPath, 0777) == 0 || (errno == EEXIST && PathExists(pszPath));
}

// O_APPEND makes every write land at the end, whoever else writes the file;
// nothing here locks it against other openers.
AppendFile::AppendFile(const char* pszPath) : m_pFile(std::fopen(pszPath, "ae")) {}

AppendFile::~AppendFile() {
    if (m_pFile != nullptr) std::fclose(m_pFile);
}

// As a Windows text-mode stream writes: each line feed becomes CR LF.
void AppendFile::WriteAndFlush(const std::string& strText) {
    if (m_pFile == nullptr) return;
    std::string strOut;
    strOut.reserve(strText.size() + 8);
    for (const char c : strText) {
        if (c == '\n') strOut += '\r';
        strOut += c;
    }
    std::fwrite(strOut.data(), 1, strOut.size(), m_pFile);
    std::fflush(m_pFile);
}

}  // namespace plat

#endif  // !_WIN32
