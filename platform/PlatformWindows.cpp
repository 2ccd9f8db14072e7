// The Windows side: the real Windows Sockets 2, IP Helper, crypto and C runtime
// interfaces.
#ifdef _WIN32

#include "platform/Platform.h"

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <wincrypt.h>
#include <io.h>
#include <share.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/PlatformSides.h"

namespace plat {

namespace {
std::atomic<int> g_nStartups{0};
}  // namespace

int WSAStartup(uint16_t wVersion) {
    WSADATA stData;
    const int rc = ::WSAStartup(wVersion, &stData);
    if (rc == 0) ++g_nStartups;
    return rc;
}

int WSACleanup() {
    const int rc = ::WSACleanup();
    if (rc == 0) --g_nStartups;
    return rc;
}

int SocketStartupCount() { return g_nStartups.load(); }

int WSAGetLastError() { return ::WSAGetLastError(); }

unsigned long GetLastError() { return ::GetLastError(); }

// The C runtime's own text: it has none for socket error numbers.
std::string ErrorText(int nError) { return ::strerror(nError); }

// Overlapped, as socket() makes it, and not inherited: a process the host
// starts must not keep the connection open.
Socket OpenStreamSocket() {
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                  WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    return s == INVALID_SOCKET ? kInvalidSocket : static_cast<Socket>(s);
}

int SetNoDelay(Socket s) {
    const BOOL bOn = TRUE;
    return ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&bOn), sizeof bOn);
}

int SetRecvTimeout(Socket s, int nMilliseconds) {
    const DWORD dwMs = static_cast<DWORD>(nMilliseconds);
    return ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&dwMs), sizeof dwMs);
}

int SetNonBlocking(Socket s, bool bOn) {
    u_long uOn = bOn ? 1 : 0;
    return ::ioctlsocket(s, FIONBIO, &uOn) == 0 ? 0 : -1;
}

int Connect(Socket s, uint32_t uAddrNetOrder, uint16_t uPort) {
    sockaddr_in stAddr{};
    stAddr.sin_family = AF_INET;
    stAddr.sin_port = ::htons(uPort);
    stAddr.sin_addr.s_addr = uAddrNetOrder;
    return ::connect(s, reinterpret_cast<const sockaddr*>(&stAddr), sizeof stAddr) == 0 ? 0 : -1;
}

// The system's connect keeps its own time-out, the bound the rest of the
// library assumes.
void SetConnectTimeoutMs(int) {}

int CloseSocket(Socket s) { return s == kInvalidSocket ? -1 : ::closesocket(s); }

int Send(Socket s, const void* pData, int nLen) {
    const int rc = ::send(s, static_cast<const char*>(pData), nLen, 0);
    return rc == SOCKET_ERROR ? -1 : rc;
}

int Recv(Socket s, void* pData, int nLen) {
    const int rc = ::recv(s, static_cast<char*>(pData), nLen, 0);
    return rc == SOCKET_ERROR ? -1 : rc;
}

uint32_t InetAddr(const char* psz) { return ::inet_addr(psz); }

std::string InetNtoa(uint32_t uAddrNetOrder) {
    char aBuf[INET_ADDRSTRLEN] = {};
    in_addr stAddr{};
    stAddr.s_addr = uAddrNetOrder;
    ::inet_ntop(AF_INET, &stAddr, aBuf, sizeof aBuf);
    return aBuf;
}

int ShutdownSend(Socket s) { return ::shutdown(s, SD_SEND) == 0 ? 0 : -1; }

// An unnamed event, its handle not inherited: nothing outside the library can
// open or set it. Manual reset, so that it stays raised for every wait until
// Clear.
WakeSignal::WakeSignal() : m_hEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WakeSignal::~WakeSignal() {
    if (IsOpen()) ::CloseHandle(m_hEvent);
}

bool WakeSignal::IsOpen() const { return m_hEvent != nullptr; }

void WakeSignal::Raise() {
    if (IsOpen()) ::SetEvent(m_hEvent);
}

void WakeSignal::Clear() {
    if (IsOpen()) ::ResetEvent(m_hEvent);
}

namespace {

// WSAPoll on one socket: 1 ready (a hang-up or an error included), 0 timed
// out, -1 error. A negative time-out waits without bound.
int PollSocket(Socket s, bool bWrite, int nTimeoutMs) {
    WSAPOLLFD stPoll{};
    stPoll.fd = s;
    stPoll.events = bWrite ? POLLWRNORM : POLLRDNORM;
    const int rc = ::WSAPoll(&stPoll, 1, nTimeoutMs < 0 ? -1 : nTimeoutMs);
    if (rc == SOCKET_ERROR) return -1;
    return rc > 0 ? 1 : 0;
}

int ReadyNow(Socket s, bool bWrite) { return PollSocket(s, bWrite, 0); }

// WSAPoll waits on sockets only, so a wait that the wake may end waits on two
// events: one the socket's network events set (WSAEventSelect), and the wake.
// A network event is only a hint: the event record misses what was already so
// when the events were selected (room to write, for one) and may name what is
// gone, so readiness is always asked of WSAPoll, after the selection and after
// each event.
int WaitSocketOrWake(Socket s, bool bWrite, int nTimeoutMs, HANDLE hWake) {
    int nReady = ReadyNow(s, bWrite);
    if (nReady != 0) return nReady;
    if (::WaitForSingleObject(hWake, 0) == WAIT_OBJECT_0) return kWaitWoken;
    const WSAEVENT hNetwork = ::WSACreateEvent();
    if (hNetwork == WSA_INVALID_EVENT) return -1;
    if (::WSAEventSelect(s, hNetwork, (bWrite ? FD_WRITE : FD_READ) | FD_CLOSE) != 0) {
        ::WSACloseEvent(hNetwork);
        return -1;
    }
    const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    const WSAEVENT ahEvents[2] = {hNetwork, hWake};
    for (;;) {
        nReady = ReadyNow(s, bWrite);
        if (nReady != 0) break;
        DWORD dwWait = WSA_INFINITE;
        if (nTimeoutMs >= 0) {
            const auto nLeftMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     tDeadline - std::chrono::steady_clock::now())
                                     .count();
            dwWait = nLeftMs > 0 ? static_cast<DWORD>(nLeftMs) : 0;
        }
        const DWORD dw = ::WSAWaitForMultipleEvents(2, ahEvents, FALSE, dwWait, FALSE);
        if (dw == WSA_WAIT_EVENT_0) {
            WSANETWORKEVENTS stEvents;
            ::WSAEnumNetworkEvents(s, hNetwork, &stEvents);  // resets the event
            continue;
        }
        if (dw == WSA_WAIT_EVENT_0 + 1 || dw == WSA_WAIT_TIMEOUT) {
            // A socket that became ready at the last moment still wins.
            nReady = ReadyNow(s, bWrite);
            if (nReady == 0 && dw != WSA_WAIT_TIMEOUT) nReady = kWaitWoken;
            break;
        }
        nReady = -1;
        break;
    }
    // Ends the selection; the socket stays non-blocking, as the selection made it.
    ::WSAEventSelect(s, nullptr, 0);
    ::WSACloseEvent(hNetwork);
    return nReady;
}

}  // namespace

// WSAPoll does not return early for a signal of the process: the time-out is
// the whole wait.
int WaitSocket(Socket s, bool bWrite, int nTimeoutMs, const WakeSignal* pWake) {
    if (pWake != nullptr && pWake->IsOpen())
        return WaitSocketOrWake(s, bWrite, nTimeoutMs, static_cast<HANDLE>(pWake->m_hEvent));
    return PollSocket(s, bWrite, nTimeoutMs);
}

bool GetProcessEnvironment(const char* pszName, std::string& strValue) {
    strValue.clear();
    std::wstring strWideName;  // the names asked for are ASCII
    for (const char* p = pszName; *p != '\0'; ++p) strWideName += static_cast<wchar_t>(*p);
    // The value may change between the two calls: ask again while it grows.
    std::wstring strWide(256, L'\0');
    for (;;) {
        const DWORD dwLen = ::GetEnvironmentVariableW(strWideName.c_str(), strWide.data(),
                                                      static_cast<DWORD>(strWide.size()));
        if (dwLen == 0) return false;
        if (dwLen < strWide.size()) {
            strWide.resize(dwLen);
            break;
        }
        strWide.assign(dwLen, L'\0');
    }
    const int nLen = ::WideCharToMultiByte(CP_UTF8, 0, strWide.data(), static_cast<int>(strWide.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (nLen <= 0) return false;
    strValue.assign(static_cast<size_t>(nLen), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, strWide.data(), static_cast<int>(strWide.size()), strValue.data(),
                          nLen, nullptr, nullptr);
    return true;
}

int ForEachSystemRootCertificate(void (*pfnAdd)(const unsigned char* pDer, size_t nLen, void* pCtx),
                                 void* pCtx) {
    HCERTSTORE hStore = ::CertOpenSystemStoreW(0, L"ROOT");
    if (hStore == nullptr) return 0;
    int nCount = 0;
    for (PCCERT_CONTEXT pCert = nullptr; (pCert = ::CertEnumCertificatesInStore(hStore, pCert)) != nullptr;) {
        pfnAdd(pCert->pbCertEncoded, pCert->cbCertEncoded, pCtx);
        ++nCount;
    }
    ::CertCloseStore(hStore, 0);
    return nCount;
}

bool SystemLookupIPv4(const std::string& strName, std::vector<uint32_t>& vAddrs) {
    vAddrs.clear();
    addrinfo stHints{};
    stHints.ai_family = AF_INET;
    stHints.ai_socktype = SOCK_STREAM;
    addrinfo* pList = nullptr;
    if (::getaddrinfo(strName.c_str(), nullptr, &stHints, &pList) != 0) return false;
    for (const addrinfo* p = pList; p != nullptr; p = p->ai_next)
        if (p->ai_family == AF_INET && p->ai_addr != nullptr)
            vAddrs.push_back(reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(pList);
    return !vAddrs.empty();
}

// IP Helper's two-call protocol: the first call, without a buffer, tells the
// size; the second fills the buffer, whatever the first reported.
int SystemAdapters(std::vector<Adapter>& vAdapters) {
    vAdapters.clear();
    constexpr ULONG kFlags = GAA_FLAG_INCLUDE_GATEWAYS;
    ULONG uSize = 448;
    std::vector<unsigned char> vBuf;
    if (::GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr, nullptr, &uSize) == ERROR_BUFFER_OVERFLOW)
        vBuf.resize(uSize);
    auto* pList = vBuf.empty() ? nullptr : reinterpret_cast<IP_ADAPTER_ADDRESSES*>(vBuf.data());
    if (::GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr, pList, &uSize) != ERROR_SUCCESS ||
        pList == nullptr)
        return 1;
    for (const IP_ADAPTER_ADDRESSES* p = pList; p != nullptr; p = p->Next) {
        Adapter stAdapter;
        stAdapter.nOperStatus = static_cast<int>(p->OperStatus);
        for (const IP_ADAPTER_GATEWAY_ADDRESS* g = p->FirstGatewayAddress; g != nullptr; g = g->Next)
            stAdapter.vGatewayHasAddress.push_back(g->Address.lpSockaddr != nullptr);
        static_assert(sizeof stAdapter.abHardware == sizeof p->PhysicalAddress, "hardware address field");
        std::memcpy(stAdapter.abHardware, p->PhysicalAddress, sizeof stAdapter.abHardware);
        stAdapter.nHardwareLength = p->PhysicalAddressLength;
        vAdapters.push_back(stAdapter);
    }
    return 0;
}

int SystemHostName(char* pszBuf, size_t nLen) {
    return ::gethostname(pszBuf, static_cast<int>(nLen)) == 0 ? 0 : -1;
}

LocalTime GetLocalTime() {
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

unsigned long CurrentThreadId() { return ::GetCurrentThreadId(); }

// Pinned: no FreeLibrary of the host unloads the module any more.
void KeepLibraryLoaded() {
    HMODULE hModule = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                         reinterpret_cast<LPCWSTR>(&KeepLibraryLoaded), &hModule);
}

bool PathExists(const char* pszPath) { return ::_access(pszPath, 0) == 0; }

bool MakeDirectory(const char* pszPath) {
    return ::CreateDirectoryA(pszPath, nullptr) || (::GetLastError() == ERROR_ALREADY_EXISTS && PathExists(pszPath));
}

AppendFile::AppendFile(const char* pszPath) : m_pFile(::_fsopen(pszPath, "at", _SH_DENYNO)) {}

AppendFile::~AppendFile() {
    if (m_pFile != nullptr) std::fclose(m_pFile);
}

// The stream is in text mode: the C runtime writes each line feed as CR LF.
void AppendFile::WriteAndFlush(const std::string& strText) {
    if (m_pFile == nullptr) return;
    std::fwrite(strText.data(), 1, strText.size(), m_pFile);
    std::fflush(m_pFile);
}

}  // namespace plat

#endif  // _WIN32
