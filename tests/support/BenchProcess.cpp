#include "tests/support/BenchProcess.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

namespace zqtest {

long ResidentKiB() {
    std::ifstream is("/proc/self/statm");
    long nPages = 0, nResident = 0;
    is >> nPages >> nResident;
    return nResident * (sysconf(_SC_PAGESIZE) / 1024);
}

void RaiseDescriptorLimit() {
    rlimit st{};
    getrlimit(RLIMIT_NOFILE, &st);
    st.rlim_cur = st.rlim_max;
    setrlimit(RLIMIT_NOFILE, &st);
}

void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

int StartChild(void (*pfnBody)(int), int nArg) {
    const pid_t pid = fork();
    if (pid == 0) {
        pfnBody(nArg);
        _exit(0);
    }
    return pid;
}

void KillChild(int nPid) {
    if (nPid <= 0) return;
    kill(nPid, SIGKILL);
    waitpid(nPid, nullptr, 0);
}

bool RunSelf(const std::vector<std::string>& vArgs,
             const std::vector<std::pair<std::string, std::string>>& vEnv, std::string& strOut) {
    int anPipe[2];
    if (pipe(anPipe) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(anPipe[0]);
        close(anPipe[1]);
        return false;
    }
    if (pid == 0) {
        dup2(anPipe[1], 1);
        for (const auto& [strName, strValue] : vEnv) setenv(strName.c_str(), strValue.c_str(), 1);
        std::vector<char*> vArgv;
        for (const std::string& str : vArgs) vArgv.push_back(const_cast<char*>(str.c_str()));
        vArgv.push_back(nullptr);
        execv("/proc/self/exe", vArgv.data());
        _exit(127);
    }
    close(anPipe[1]);
    strOut.clear();
    char aBuf[256];
    ssize_t n;
    while ((n = read(anPipe[0], aBuf, sizeof aBuf)) > 0) strOut.append(aBuf, static_cast<size_t>(n));
    close(anPipe[0]);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

void ExitNow(int nCode) { _exit(nCode); }

}  // namespace zqtest
