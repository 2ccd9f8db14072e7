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

// WSAPoll waits on sockets only, so the signal is a socket too: a UDP socket
// bound to the loopback and connected to its own address, which takes
// datagrams from itself alone. A raised signal is a datagram nobody reads.
WakeSignal::WakeSignal() {
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return;
    sockaddr_in stAddr{};
    stAddr.sin_family = AF_INET;
    stAddr.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int nLen = sizeof stAddr;
    u_long uOn = 1;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&stAddr), sizeof stAddr) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&stAddr), &nLen) != 0 ||
        ::connect(s, reinterpret_cast<const sockaddr*>(&stAddr), sizeof stAddr) != 0 ||
        ::ioctlsocket(s, FIONBIO, &uOn) != 0) {
        ::closesocket(s);
        return;
    }
    m_nHandle = static_cast<Socket>(s);
}

WakeSignal::~WakeSignal() {
    if (IsOpen()) ::closesocket(m_nHandle);
}

void WakeSignal::Raise() {
    if (!IsOpen()) return;
    const char c = 1;
    ::send(m_nHandle, &c, 1, 0);  // a full buffer is raised already
}

// WSAPoll does not return early for a signal of the process: the time-out is
// the whole wait.
int WaitSocket(Socket s, bool bWrite, int nTimeoutMs, const WakeSignal* pWake) {
    WSAPOLLFD aPoll[2] = {};
    aPoll[0].fd = s;
    aPoll[0].events = bWrite ? POLLWRNORM : POLLRDNORM;
    ULONG uCount = 1;
    if (pWake != nullptr && pWake->IsOpen()) {
        aPoll[1].fd = pWake->Handle();
        aPoll[1].events = POLLRDNORM;
        uCount = 2;
    }
    const int rc = ::WSAPoll(aPoll, uCount, nTimeoutMs < 0 ? -1 : nTimeoutMs);
    if (rc == SOCKET_ERROR) return -1;
    if (rc == 0) return 0;
    if (aPoll[0].revents != 0) return 1;
    return kWaitWoken;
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
