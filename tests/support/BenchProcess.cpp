#include "tests/support/BenchProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

namespace {
void NoDelay(int nFd) {
    int nOn = 1;
    setsockopt(nFd, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof nOn);
}
}  // namespace

int ListenLoopback(int& nPort) {
    const int nFd = socket(AF_INET, SOCK_STREAM, 0);
    if (nFd < 0) return -1;
    sockaddr_in st{};
    st.sin_family = AF_INET;
    st.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof st;
    if (bind(nFd, reinterpret_cast<sockaddr*>(&st), sizeof st) != 0 || listen(nFd, 4096) != 0 ||
        getsockname(nFd, reinterpret_cast<sockaddr*>(&st), &nLen) != 0) {
        close(nFd);
        return -1;
    }
    nPort = ntohs(st.sin_port);
    return nFd;
}

int AcceptNoDelay(int nListen) {
    const int nFd = accept(nListen, nullptr, nullptr);
    if (nFd >= 0) NoDelay(nFd);
    return nFd;
}

int ConnectLoopbackNoDelay(int nPort) {
    const int nFd = socket(AF_INET, SOCK_STREAM, 0);
    if (nFd < 0) return -1;
    NoDelay(nFd);
    sockaddr_in st{};
    st.sin_family = AF_INET;
    st.sin_port = htons(static_cast<uint16_t>(nPort));
    st.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(nFd, reinterpret_cast<sockaddr*>(&st), sizeof st) != 0) {
        close(nFd);
        return -1;
    }
    return nFd;
}

void CloseDescriptor(int nFd) {
    if (nFd >= 0) close(nFd);
}

bool WaitReadable(int nFd, int nTimeoutMs) {
    pollfd st{nFd, POLLIN, 0};
    return poll(&st, 1, nTimeoutMs) > 0;
}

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
