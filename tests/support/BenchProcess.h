// What the benchmark needs of the operating system beyond the platform layer
// and the test sockets: its own processes, and the process's memory and
// descriptor limit. POSIX only: the benchmark is not built for Windows.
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

// Runs pfnBody(nArg) in a child process, which never returns into the caller's
// code: its process id, or -1.
int StartChild(void (*pfnBody)(int), int nArg);
void KillChild(int nPid);
// Runs this program again with the arguments and environment settings given,
// and collects what it prints; false if it could not be started or did not
// end with status 0.
bool RunSelf(const std::vector<std::string>& vArgs,
             const std::vector<std::pair<std::string, std::string>>& vEnv, std::string& strOut);
// Ends this process at once, leaving its threads where they are.
[[noreturn]] void ExitNow(int nCode);

}  // namespace zqtest
