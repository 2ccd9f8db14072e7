#include "tests/support/FileEvents.h"

#include <stdexcept>

#ifndef _WIN32
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace zqtest {

#ifdef _WIN32

FileEventWatch::FileEventWatch(const std::string&) {
    throw std::runtime_error("Windows reports no close of a file");
}

FileEventWatch::~FileEventWatch() = default;

std::vector<std::string> FileEventWatch::Events() { return m_vEvents; }

#else

FileEventWatch::FileEventWatch(const std::string& strDirectory) {
    m_nFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_nFd < 0) throw std::runtime_error("inotify_init1");
    if (::inotify_add_watch(m_nFd, strDirectory.c_str(), IN_MODIFY | IN_CLOSE_WRITE) < 0) {
        ::close(m_nFd);
        throw std::runtime_error("inotify_add_watch " + strDirectory);
    }
}

FileEventWatch::~FileEventWatch() { ::close(m_nFd); }

std::vector<std::string> FileEventWatch::Events() {
    alignas(inotify_event) char aBuf[4096];
    for (ssize_t n; (n = ::read(m_nFd, aBuf, sizeof aBuf)) > 0;) {
        for (char* p = aBuf; p < aBuf + n;) {
            const auto* pEvent = reinterpret_cast<const inotify_event*>(p);
            const std::string strEvent =
                std::string(pEvent->mask & IN_MODIFY ? "write " : "close ") + pEvent->name;
            if (m_vEvents.empty() || m_vEvents.back() != strEvent) m_vEvents.push_back(strEvent);
            p += sizeof(inotify_event) + pEvent->len;
        }
    }
    return m_vEvents;
}

#endif

}  // namespace zqtest
