#include "tests/support/Descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace zqtest {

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
    if (::getrlimit(RLIMIT_NOFILE, &m_stSaved) != 0) throw std::runtime_error("getrlimit");
    const int nLowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nLowestFree < 0) throw std::runtime_error("open /dev/null");
    ::close(nLowestFree);
    rlimit stLow = m_stSaved;
    stLow.rlim_cur = static_cast<rlim_t>(nLowestFree);
    if (::setrlimit(RLIMIT_NOFILE, &stLow) != 0) throw std::runtime_error("setrlimit");
}

DescriptorsExhausted::~DescriptorsExhausted() { ::setrlimit(RLIMIT_NOFILE, &m_stSaved); }

}  // namespace zqtest
