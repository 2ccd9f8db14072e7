// A TCP port on 127.0.0.1 held for the length of a test, for plain connects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace zqtest {

class LoopbackPort {
public:
    enum class Mode {
        Listening,  // connects succeed; nothing is accepted until the test asks
        Refusing,   // bound but not listening: connects are refused
        // Listening with its accept queue full: a connect's SYNs are dropped,
        // so it gets no answer at all.
        Unanswering,
    };
    explicit LoopbackPort(Mode eMode);
    ~LoopbackPort();
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    uint16_t Port() const { return m_uPort; }
    std::string PortText() const { return std::to_string(m_uPort); }

    // Accepts every connection that is waiting; for each, whether its client
    // has closed it already (within a second). Listening ports only.
    std::vector<bool> AcceptWaiting();

private:
    plat::Socket m_nFd = plat::kInvalidSocket;
    std::vector<plat::Socket> m_vFillers;  // the connects that fill the queue
    uint16_t m_uPort = 0;
};

// A name lookup for plat::SetNameLookup that needs no resolver: numeric texts
// resolve to themselves, the test certificates' host name to 127.0.0.1.
bool LoopbackLookup(const std::string& strName, std::vector<uint32_t>& vAddrs);

}  // namespace zqtest
