// What the benchmark needs of the operating system beyond the platform layer:
// its own processes, raw loopback sockets for the peer and the raw-OpenSSL side,
// and the process's memory and descriptor limit. POSIX only; the benchmark is
// not built for Windows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zqtest {

// Resident memory of this process in KiB.
long ResidentKiB();
void RaiseDescriptorLimit();
// The raw side writes through plain sockets: a reset link must fail the write,
// not end the benchmark.
void IgnoreBrokenPipe();

// A loopback listener on a free port (with a long backlog for many clients):
// the descriptor, or -1.
int ListenLoopback(int& nPort);
// The next connection of a listener, without delay behind small writes: the
// descriptor, or -1.
int AcceptNoDelay(int nListen);
// A connection to a loopback port, without delay behind small writes: the
// descriptor, or -1.
int ConnectLoopbackNoDelay(int nPort);
void CloseDescriptor(int nFd);
// True once the descriptor is readable; false when nTimeoutMs passed first.
bool WaitReadable(int nFd, int nTimeoutMs);

// Runs pfnBody(nArg) in a child process, which never returns into the caller's
// code: its process id, or -1.
int StartChild(void (*pfnBody)(int), int nArg);
void KillChild(int nPid);
// Runs this program again with the arguments and environment settings given,
// and collects what it prints; false if it could not be started.
bool RunSelf(const std::vector<std::string>& vArgs,
             const std::vector<std::pair<std::string, std::string>>& vEnv, std::string& strOut);
// Ends this process at once, leaving its threads where they are.
[[noreturn]] void ExitNow(int nCode);

}  // namespace zqtest
