#include "tests/support/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/Platform.h"
#include "tests/support/TestPki.h"

namespace zqtest {

LoopbackPort::LoopbackPort(Mode eMode) {
    m_nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in stAddr{};
    stAddr.sin_family = AF_INET;
    stAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof stAddr;
    if (m_nFd < 0 || ::bind(m_nFd, reinterpret_cast<sockaddr*>(&stAddr), sizeof stAddr) != 0 ||
        (eMode == Mode::Listening && ::listen(m_nFd, 16) != 0) ||
        ::getsockname(m_nFd, reinterpret_cast<sockaddr*>(&stAddr), &nLen) != 0)
        throw std::runtime_error("loopback port");
    m_uPort = ntohs(stAddr.sin_port);
}

LoopbackPort::~LoopbackPort() { ::close(m_nFd); }

std::vector<bool> LoopbackPort::AcceptWaiting() {
    std::vector<bool> vClosed;
    for (;;) {
        const int nFd = ::accept4(m_nFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (nFd < 0) break;
        pollfd stPoll{nFd, POLLIN, 0};
        char c;
        vClosed.push_back(::poll(&stPoll, 1, 1000) == 1 && ::read(nFd, &c, 1) == 0);
        ::close(nFd);
    }
    return vClosed;
}

bool LoopbackLookup(const std::string& strName, std::vector<uint32_t>& vAddrs) {
    const uint32_t u = strName == kTestHostName ? htonl(INADDR_LOOPBACK) : plat::InetAddr(strName.c_str());
    if (u == INADDR_NONE) return false;
    vAddrs = {u};
    return true;
}

}  // namespace zqtest
