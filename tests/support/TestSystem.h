// Small operating-system services the tests need, the same on Linux and Windows.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace zqtest {

// Sets an environment variable of this process, as getenv then reads it; an
// empty value removes the variable.
void SetEnvironment(const char* pszName, const std::string& strValue);
// Sets a variable of the process's environment through the system alone, as a
// host with a C runtime of its own does: on Windows SetEnvironmentVariableA,
// which this program's C runtime does not see; on Linux as SetEnvironment.
void SetSystemEnvironment(const char* pszName, const std::string& strValue);
// A new, empty directory under the system's temporary directory; throws.
std::string MakeTempDirectory(const std::string& strPrefix);
// The threads this process has now.
int ThreadCount();
// Processor time this process has used so far, all its threads together.
std::chrono::milliseconds ProcessCpuTime();
// The text converted from UTF-8 to code page 950 by the system's own converter;
// false when it cannot convert.
bool Utf8ToCp950(const std::string& strUtf8, std::string& strCp950);
// Runs body on this thread while another thread sends it a signal every
// interval, for at most nStormFor. The handler interrupts system calls, or with
// bRestart asks the system to restart them (SA_RESTART; calls with a time-out
// are interrupted all the same). False, and body not run, where the system has
// no such signals (Windows).
bool RunWhileSignalled(std::chrono::milliseconds interval, std::chrono::milliseconds stormFor,
                       const std::function<void()>& body, bool bRestart = false);
// While it lives, a signal (one that interrupts system calls rather than
// restarting them) goes to the whole process every interval, so that any of
// its threads may take it. Where the system has no such signals (Windows) it
// does nothing, and Active() is false.
class SignalStorm {
public:
    explicit SignalStorm(std::chrono::milliseconds interval);
    ~SignalStorm();
    SignalStorm(const SignalStorm&) = delete;
    SignalStorm& operator=(const SignalStorm&) = delete;
    bool Active() const { return m_bActive; }

private:
    bool m_bActive = false;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
// Whether this Windows program runs under Wine rather than on Windows itself;
// false on Linux. Wine departs from Windows in a few socket answers.
bool RunningUnderWine();

}  // namespace zqtest
