/*
 * Gives tests what the standard library lacks or does differently per system: environment changes,
 * private temporary directories, thread and processor-time counts, a code page 950 converter and
 * storms of signals. Each function has a Windows and a Linux body behind one signature. The two
 * signal helpers use different signals, so one may run inside the other, and both leave their
 * do-nothing handler installed afterwards. On Windows they send nothing.
 */
#include "tests/support/TestSystem.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <iconv.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <time.h>
#endif

#include <atomic>
#include <cstdint>
#include <thread>

namespace zqtest {

// On Linux, changing the environment while another thread reads it is a race, so call this while
// no other thread does.
void SetEnvironment(const char* pszName, const std::string& strValue) {
#ifdef _WIN32
    _putenv_s(pszName, strValue.c_str());  // an empty value removes it
#else
    if (strValue.empty())
        unsetenv(pszName);
    else
        setenv(pszName, strValue.c_str(), 1);
#endif
}

// On Windows an empty value is passed as a null pointer, which deletes the variable.
void SetSystemEnvironment(const char* pszName, const std::string& strValue) {
#ifdef _WIN32
    ::SetEnvironmentVariableA(pszName, strValue.empty() ? nullptr : strValue.c_str());
#else
    SetEnvironment(pszName, strValue);
#endif
}

std::string MakeTempDirectory(const std::string& strPrefix) {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / (strPrefix + "-" + std::to_string(rd()));
        std::error_code ec;
        // False both when the name is taken and when making it fails, so a directory that already
        // existed is never handed out; another random name is tried instead.
        if (std::filesystem::create_directory(dir, ec)) {
            // Only the owner may look in: the test keys are kept here.
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
            return dir.string();
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

int ThreadCount() {
#ifdef _WIN32
    // This snapshot covers the threads of every process, whatever process id is passed, hence the
    // owner test in the loop.
    const HANDLE hSnap = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnap == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateToolhelp32Snapshot");
    const DWORD dwPid = ::GetCurrentProcessId();
    int n = 0;
    THREADENTRY32 stEntry{};
    // Thread32First fails unless the size is filled in first.
    stEntry.dwSize = sizeof stEntry;
    for (BOOL b = ::Thread32First(hSnap, &stEntry); b; b = ::Thread32Next(hSnap, &stEntry))
        if (stEntry.th32OwnerProcessID == dwPid) ++n;
    ::CloseHandle(hSnap);
    return n;
#else
    // Linux keeps one directory here for each live thread, the calling one included.
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)e;
        ++n;
    }
    return n;
#endif
}

bool Utf8ToCp950(const std::string& strUtf8, std::string& strCp950) {
#ifdef _WIN32
    // The first call only measures. MB_ERR_INVALID_CHARS makes malformed UTF-8 fail here instead
    // of being replaced.
    const int nWide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, strUtf8.data(),
                                            static_cast<int>(strUtf8.size()), nullptr, 0);
    if (nWide <= 0) return false;
    std::wstring strWide(static_cast<size_t>(nWide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, strUtf8.data(), static_cast<int>(strUtf8.size()), strWide.data(), nWide);
    BOOL bDefaultUsed = FALSE;
    // bDefaultUsed reports a character that had to be replaced by the default one; the conversion
    // then counts as failed, and strCp950 is left untouched.
    const int nOut = ::WideCharToMultiByte(950, 0, strWide.data(), nWide, nullptr, 0, nullptr, &bDefaultUsed);
    if (nOut <= 0 || bDefaultUsed) return false;
    strCp950.assign(static_cast<size_t>(nOut), '\0');
    ::WideCharToMultiByte(950, 0, strWide.data(), nWide, strCp950.data(), nOut, nullptr, nullptr);
    return true;
#else
    iconv_t cd = iconv_open("CP950", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string strIn = strUtf8;
    // Room enough: a character takes at least one byte in UTF-8 and at most two in code page 950.
    std::string strOut(strIn.size() * 2 + 8, '\0');
    char* pIn = strIn.data();
    size_t nIn = strIn.size();
    char* pOut = strOut.data();
    size_t nOut = strOut.size();
    const bool bOk = iconv(cd, &pIn, &nIn, &pOut, &nOut) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!bOk) return false;
    // nOut now holds the unused room. One 3-byte character gets 3 * 2 + 8 = 14 bytes, uses 2 and
    // leaves 12, so 14 - 12 = 2 remain.
    strOut.resize(strOut.size() - nOut);
    strCp950 = strOut;
    return true;
#endif
}

std::chrono::milliseconds ProcessCpuTime() {
#ifdef _WIN32
    FILETIME ftCreation, ftExit, ftKernel, ftUser;
    if (!::GetProcessTimes(::GetCurrentProcess(), &ftCreation, &ftExit, &ftKernel, &ftUser))
        return std::chrono::milliseconds(0);
    // Joins the two halves of a FILETIME, which counts units of 100 nanoseconds; 10000 of them
    // make a millisecond, so 25000000 units give 2500 ms.
    const auto Hundreds = [](const FILETIME& ft) {
        return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    };
    return std::chrono::milliseconds((Hundreds(ftKernel) + Hundreds(ftUser)) / 10000);
#else
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return std::chrono::milliseconds(static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
#endif
}

bool RunningUnderWine() {
#ifdef _WIN32
    // Wine's ntdll exports its version; Windows' has no such function.
    const HMODULE hNtdll = ::GetModuleHandleA("ntdll.dll");
    return hNtdll != nullptr && ::GetProcAddress(hNtdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

#ifdef _WIN32
bool RunWhileSignalled(std::chrono::milliseconds, std::chrono::milliseconds,
                       const std::function<void()>&, bool) {
    return false;
}

SignalStorm::SignalStorm(std::chrono::milliseconds) {}
SignalStorm::~SignalStorm() = default;
#else
// The handler does nothing but must be there before the first signal, since the default action of
// SIGUSR1 ends the process. No SA_RESTART is set, so interrupted calls fail with EINTR.
SignalStorm::SignalStorm(std::chrono::milliseconds interval) : m_bActive(true) {
    struct sigaction stAction {};
    stAction.sa_handler = [](int) {};
    sigemptyset(&stAction.sa_mask);
    sigaction(SIGUSR1, &stAction, nullptr);
    m_thread = std::thread([this, interval] {
        // Not this thread: it only sends.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        // With the signal blocked in the sender, the system has to deliver it to another thread.
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        while (!m_bStop) {
            ::kill(::getpid(), SIGUSR1);
            std::this_thread::sleep_for(interval);
        }
    });
}

// The flag must be set before the join, or the sender would never finish. This can take up to one
// interval. A signal still pending afterwards meets the handler, which stays.
SignalStorm::~SignalStorm() {
    m_bStop = true;
    if (m_thread.joinable()) m_thread.join();
}

bool RunWhileSignalled(std::chrono::milliseconds interval, std::chrono::milliseconds stormFor,
                       const std::function<void()>& body, bool bRestart) {
    struct sigaction stAction {};
    stAction.sa_handler = [](int) {};
    sigemptyset(&stAction.sa_mask);
    stAction.sa_flags = bRestart ? SA_RESTART : 0;
    sigaction(SIGUSR2, &stAction, nullptr);
    // Taken here, on the thread that runs body; inside the lambda it would name the sender.
    const pthread_t target = pthread_self();
    std::atomic<bool> bDone{false};
    std::thread storm([&] {
        const auto tEnd = std::chrono::steady_clock::now() + stormFor;
        // Stops at stormFor even if body still runs, so a body that starts over after each
        // interruption can finish. With an interval of 5 ms and a stormFor of 200 ms, at most 40
        // signals are sent.
        while (!bDone && std::chrono::steady_clock::now() < tEnd) {
            pthread_kill(target, SIGUSR2);
            std::this_thread::sleep_for(interval);
        }
    });
    body();
    bDone = true;
    // The sender uses bDone and target by reference, so it must end before this function returns.
    storm.join();
    return true;
}
#endif

}  // namespace zqtest
