#include "tests/support/Descriptors.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace zqtest {

#ifdef _WIN32

int OpenDescriptorCount() {
    DWORD dwCount = 0;
    if (!::GetProcessHandleCount(::GetCurrentProcess(), &dwCount))
        throw std::runtime_error("GetProcessHandleCount");
    return static_cast<int>(dwCount);
}

DescriptorsExhausted::DescriptorsExhausted() {
    throw std::runtime_error("Windows has no limit on open handles to lower");
}

DescriptorsExhausted::~DescriptorsExhausted() = default;

#else

int OpenDescriptorCount() {
    DIR* pDir = ::opendir("/proc/self/fd");
    if (pDir == nullptr) throw std::runtime_error("cannot list /proc/self/fd");
    int nCount = 0;
    while (const dirent* pEntry = ::readdir(pDir))
        if (pEntry->d_name[0] != '.') ++nCount;
    ::closedir(pDir);
    return nCount - 1;  // the listing's own descriptor
}

DescriptorsExhausted::DescriptorsExhausted() {
    rlimit stSaved{};
    if (::getrlimit(RLIMIT_NOFILE, &stSaved) != 0) throw std::runtime_error("getrlimit");
    m_uSavedSoft = stSaved.rlim_cur;
    m_uSavedHard = stSaved.rlim_max;
    const int nLowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nLowestFree < 0) throw std::runtime_error("open /dev/null");
    ::close(nLowestFree);
    rlimit stLow = stSaved;
    stLow.rlim_cur = static_cast<rlim_t>(nLowestFree);
    if (::setrlimit(RLIMIT_NOFILE, &stLow) != 0) throw std::runtime_error("setrlimit");
}

DescriptorsExhausted::~DescriptorsExhausted() {
    rlimit stSaved{};
    stSaved.rlim_cur = static_cast<rlim_t>(m_uSavedSoft);
    stSaved.rlim_max = static_cast<rlim_t>(m_uSavedHard);
    ::setrlimit(RLIMIT_NOFILE, &stSaved);
}

#endif

}  // namespace zqtest
