/*
 * Turns the numeric results of sockets, TLS and certificate checks into symbolic names for the
 * texts of failed connects. Each lookup function passes its own constant table and fallback name
 * to one shared linear search, so an unlisted code still yields a printable name. CodeText puts
 * the number in front of a name; for socket errors the caller writes the number first and
 * AppendWSAErrorName adds the name behind it. The names are string literals, so the returned
 * pointers stay valid for the whole run and must not be freed.
 */
#include "Windows/ErrorNames.h"

#include <cstddef>

#include "Windows/SocketClient.h"

namespace {

// One table row. It owns nothing, which lets whole tables be constexpr.
struct CodeName {
    int nCode;
    const char* pszName;
};

// Compares neighbours with >=, so a repeated code fails as well as a falling one: 6, 8, 87 passes,
// but 6, 8, 8 does not. Being constexpr, it can run inside a static_assert and costs nothing at
// run time.
template <size_t N>
constexpr bool Ascending(const CodeName (&aTable)[N]) {
    for (size_t i = 1; i < N; ++i)
        if (aTable[i - 1].nCode >= aTable[i].nCode) return false;
    return true;
}

// Scans from the front and returns the first match, so it needs no sorted table. N is deduced from
// the array, which keeps the loop bound right when rows are added. The result is null only if
// pszOther is.
template <size_t N>
const char* NameOf(const CodeName (&aTable)[N], int nCode, const char* pszOther) {
    for (const CodeName& e : aTable)
        if (e.nCode == nCode) return e.pszName;
    return pszOther;
}

// The Windows Sockets error names, spelled as the platform's headers spell them.
constexpr CodeName kWsaNames[] = {
    {6, "WSA_INVALID_HANDLE"}, {8, "WSA_NOT_ENOUGH_MEMORY"}, {87, "WSA_INVALID_PARAMETER"},
    {995, "WSA_OPERATION_ABORTED"}, {996, "WSA_IO_INCOMPLETE"}, {997, "WSA_IO_PENDING"},
    {10004, "WSAEINTR"}, {10009, "WSAEBADF"}, {10013, "WSAEACCES"}, {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"}, {10024, "WSAEMFILE"}, {10035, "WSAEWOULDBLOCK"},
    {10036, "WSAEINPROGRESS"}, {10037, "WSAEALREADY"}, {10038, "WSAENOTSOCK"},
    {10039, "WSAEDESTADDRREQ"}, {10040, "WSAEMSGSIZE"}, {10041, "WSAEPROTOTYPE"},
    {10042, "WSAENOPROTOOPT"}, {10043, "WSAEPROTONOSUPPORT"}, {10044, "WSAESOCKTNOSUPPORT"},
    {10045, "WSAEOPNOTSUPP"}, {10046, "WSAEPFNOSUPPORT"}, {10047, "WSAEAFNOSUPPORT"},
    {10048, "WSAEADDRINUSE"}, {10049, "WSAEADDRNOTAVAIL"}, {10050, "WSAENETDOWN"},
    {10051, "WSAENETUNREACH"}, {10052, "WSAENETRESET"}, {10053, "WSAECONNABORTED"},
    {10054, "WSAECONNRESET"}, {10055, "WSAENOBUFS"}, {10056, "WSAEISCONN"},
    {10057, "WSAENOTCONN"}, {10058, "WSAESHUTDOWN"}, {10059, "WSAETOOMANYREFS"},
    {10060, "WSAETIMEDOUT"}, {10061, "WSAECONNREFUSED"}, {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"}, {10064, "WSAEHOSTDOWN"}, {10065, "WSAEHOSTUNREACH"},
    {10066, "WSAENOTEMPTY"}, {10067, "WSAEPROCLIM"}, {10068, "WSAEUSERS"}, {10069, "WSAEDQUOT"},
    {10070, "WSAESTALE"}, {10071, "WSAEREMOTE"}, {10091, "WSASYSNOTREADY"},
    {10092, "WSAVERNOTSUPPORTED"}, {10093, "WSANOTINITIALISED"}, {10101, "WSAEDISCON"},
    {10102, "WSAENOMORE"}, {10103, "WSAECANCELLED"}, {10104, "WSAEINVALIDPROCTABLE"},
    {10105, "WSAEINVALIDPROVIDER"}, {10106, "WSAEPROVIDERFAILEDINIT"},
    {10107, "WSASYSCALLFAILURE"}, {10108, "WSASERVICE_NOT_FOUND"}, {10109, "WSATYPE_NOT_FOUND"},
    {10110, "WSA_E_NO_MORE"}, {10111, "WSA_E_CANCELLED"}, {10112, "WSAEREFUSED"},
    {11001, "WSAHOST_NOT_FOUND"}, {11002, "WSATRY_AGAIN"}, {11003, "WSANO_RECOVERY"},
    {11004, "WSANO_DATA"}, {11005, "WSA_QOS_RECEIVERS"}, {11006, "WSA_QOS_SENDERS"},
    {11007, "WSA_QOS_NO_SENDERS"}, {11008, "WSA_QOS_NO_RECEIVERS"},
    {11009, "WSA_QOS_REQUEST_CONFIRMED"}, {11010, "WSA_QOS_ADMISSION_FAILURE"},
    {11011, "WSA_QOS_POLICY_FAILURE"}, {11012, "WSA_QOS_BAD_STYLE"},
    {11013, "WSA_QOS_BAD_OBJECT"}, {11014, "WSA_QOS_TRAFFIC_CTRL_ERROR"},
    {11015, "WSA_QOS_GENERIC_ERROR"}, {11016, "WSA_QOS_ESERVICETYPE"},
    {11017, "WSA_QOS_EFLOWSPEC"}, {11018, "WSA_QOS_EPROVSPECBUF"},
    {11019, "WSA_QOS_EFILTERSTYLE"}, {11020, "WSA_QOS_EFILTERTYPE"},
    {11021, "WSA_QOS_EFILTERCOUNT"}, {11022, "WSA_QOS_EOBJLENGTH"},
    {11023, "WSA_QOS_EFLOWCOUNT"}, {11024, "WSA_QOS_EUNKOWNPSOBJ"},
    {11025, "WSA_QOS_EPOLICYOBJ"}, {11026, "WSA_QOS_EFLOWDESC"}, {11027, "WSA_QOS_EPSFLOWSPEC"},
    {11028, "WSA_QOS_EPSFILTERSPEC"}, {11029, "WSA_QOS_ESDMODEOBJ"},
    {11030, "WSA_QOS_ESHAPERATEOBJ"}, {11031, "WSA_QOS_RESERVED_PETYPE"}
};
// A row added, lost, repeated or out of order stops the build; whoever adds a code must also raise
// the 95.
static_assert(sizeof kWsaNames / sizeof kWsaNames[0] == 95 && Ascending(kWsaNames),
              "one name per Windows Sockets code, in code order");

// Want-read and want-write never get here: they repeat the handshake.
constexpr CodeName kTlsClassNames[] = {
    {0, "SSL_ERROR_NONE"},         {4, "SSL_ERROR_WANT_X509_LOOKUP"}, {5, "SSL_ERROR_SYSCALL"},
    {6, "SSL_ERROR_ZERO_RETURN"},  {7, "SSL_ERROR_WANT_CONNECT"},     {8, "SSL_ERROR_WANT_ACCEPT"},
};

// The value 1, for a time still ahead, has no row because CheckCertificate asks for a name only
// when the result is 0 or less.
constexpr CodeName kExpiryNames[] = {
    {-1, "CERTIFICATE_EXPIRE"},
    {0, "X509_cmp_FUN_FAILED"},
};

// A match is 1, and CheckCertificate returns before looking that up.
constexpr CodeName kHostMatchNames[] = {
    {-2, "INPUT_MALFORMED"},
    {-1, "INTERNAL_ERROR"},
    {0, "FAILED_MATCH"},
};

}  // namespace

// For example, 5 with "SSL_ERROR_SYSCALL" gives "5, SSL_ERROR_SYSCALL". pszName must not be null,
// which holds for the names returned by the functions below.
std::string CodeText(int nCode, const char* pszName) {
    return std::to_string(nCode) + ", " + pszName;
}

// Class 1, SSL_ERROR_SSL, has no row, so it is reported under the fallback name.
const char* TlsErrorClassName(int nClass) {
    return NameOf(kTlsClassNames, nClass, "SSL_DEFAULT_ERROR");
}

const char* ExpiryResultName(int nResult) {
    return NameOf(kExpiryNames, nResult, "DEFAULT_CERTIFICATE_ERROR");
}

// The spelling is the system's own.
const char* HostMatchResultName(int nResult) {
    return NameOf(kHostMatchNames, nResult, "CERT_DEFULT_ERROR");
}

// Appends without clearing, because SetSocketError has already put the number there: "10061, "
// becomes "10061, WSAECONNREFUSED".
void CZQClientSocket::AppendWSAErrorName(int32_t nCode, std::string& strText) {
    strText += NameOf(kWsaNames, nCode, "WSA_DEFAULT_ERROR");
}
