// The DLL's entry point, built into ZQProxyLib.dll alone: the static core that
// the tests link has none.
#ifdef _WIN32

#include <windows.h>

#include <openssl/crypto.h>

// OpenSSL is linked in statically, so nothing else frees what it keeps for a
// host thread that called into the library (its error queue, its random
// generators); the library's own threads free theirs as they end, and a second
// stop finds nothing left.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_THREAD_DETACH) OPENSSL_thread_stop();
    return TRUE;
}

#endif  // _WIN32
