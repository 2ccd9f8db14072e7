#include "tests/support/LoopbackPort.h"

#include "platform/Platform.h"
#include "tests/support/TestPki.h"
#include "tests/support/TestSockets.h"

namespace zqtest {

LoopbackPort::LoopbackPort(Mode eMode) { m_nFd = OpenLoopbackSocket(eMode == Mode::Listening, m_uPort); }

LoopbackPort::~LoopbackPort() { plat::CloseSocket(m_nFd); }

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
