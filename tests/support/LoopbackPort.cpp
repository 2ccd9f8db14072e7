#include "tests/support/LoopbackPort.h"

#include <stdexcept>

#include "platform/Platform.h"
#include "tests/support/TestPki.h"
#include "tests/support/TestSockets.h"

namespace zqtest {

LoopbackPort::LoopbackPort(Mode eMode) {
    if (eMode != Mode::Unanswering) {
        m_nFd = OpenLoopbackSocket(eMode == Mode::Listening, m_uPort);
        return;
    }
    // The smallest queue, filled with connects that are never accepted, until
    // one of them gets no answer: the system drops SYNs for a full queue.
    m_nFd = OpenLoopbackSocket(false, m_uPort);
    if (!Listen(m_nFd, 0)) {
        plat::CloseSocket(m_nFd);
        throw std::runtime_error("listen");
    }
    for (int i = 0; i < 64; ++i) {
        const plat::Socket s = plat::OpenStreamSocket();
        if (s == plat::kInvalidSocket) break;
        m_vFillers.push_back(s);
        plat::SetNonBlocking(s, true);
        plat::Connect(s, plat::InetAddr("127.0.0.1"), m_uPort);  // only starts it
        if (plat::WaitSocket(s, true, 200) == 0) return;
    }
    for (const plat::Socket s : m_vFillers) plat::CloseSocket(s);
    plat::CloseSocket(m_nFd);
    throw std::runtime_error("the accept queue does not fill: connects are answered");
}

LoopbackPort::~LoopbackPort() {
    for (const plat::Socket s : m_vFillers) plat::CloseSocket(s);
    plat::CloseSocket(m_nFd);
}

std::vector<bool> LoopbackPort::AcceptWaiting() {
    std::vector<bool> vClosed;
    for (;;) {
        const plat::Socket nFd = zqtest::AcceptWaiting(m_nFd);
        if (nFd == plat::kInvalidSocket) break;
        char c;
        vClosed.push_back(plat::WaitSocket(nFd, false, 1000) == 1 && plat::Recv(nFd, &c, 1) == 0);
        plat::CloseSocket(nFd);
    }
    return vClosed;
}

bool LoopbackLookup(const std::string& strName, std::vector<uint32_t>& vAddrs) {
    const uint32_t u = strName == kTestHostName ? plat::InetAddr("127.0.0.1") : plat::InetAddr(strName.c_str());
    if (u == plat::InetAddr("255.255.255.255")) return false;
    vAddrs = {u};
    return true;
}

}  // namespace zqtest
