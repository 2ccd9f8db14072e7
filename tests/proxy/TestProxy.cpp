// A local proxy for trying the library: the test peer with fresh certificates.
// It answers heartbeats, answers each password login with a "000" result and a
// token, and prints every frame it receives. The first lines it prints tell a
// host where to connect and which CA to trust:
//   PORT=<port>
//   CAFILE=<path>
// It ends after --clients N clients (default 1) have come and gone, or after
// --seconds S (default 60).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/TlsTestPeer.h"

namespace {

std::string Printable(const std::string& strFrame) {
    std::string strOut;
    for (unsigned char u : strFrame) {
        if (u >= 0x20 && u < 0x7F) {
            strOut += static_cast<char>(u);
        } else if (u != 0) {
            char a[8];
            std::snprintf(a, sizeof a, "<%02X>", u);
            strOut += a;
        }
    }
    return strOut;
}

}  // namespace

int main(int argc, char** argv) {
    int nClients = 1;
    int nSeconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string strOption = argv[i];
        if (strOption == "--clients") nClients = std::atoi(argv[i + 1]);
        else if (strOption == "--seconds") nSeconds = std::atoi(argv[i + 1]);
    }
    zqtest::TlsTestPeer peer;
    std::printf("PORT=%s\nCAFILE=%s\n", peer.PortText().c_str(),
                zqtest::TestPki::Get().CaFile().c_str());
    std::fflush(stdout);

    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    size_t nSeen = 0;
    int nToken = 0;
    while (std::chrono::steady_clock::now() < tEnd) {
        peer.WaitForFrames(nSeen + 1, std::chrono::milliseconds(100));
        const auto vFrames = peer.Frames();
        for (; nSeen < vFrames.size(); ++nSeen) {
            const auto& f = vFrames[nSeen];
            std::printf("received type 0x%02X, %zu bytes: %s\n", f.uType, f.strFrame.size(),
                        f.uType == 0x20 ? "(password login)" : Printable(f.strFrame).c_str());
            if (f.uType == 0x20) {
                std::string strBody(872, '\0');
                const std::string strToken = "TOKEN" + std::to_string(++nToken);
                strBody.replace(0, 3, "000");
                strBody.replace(516, strToken.size(), strToken);
                peer.SendFrame(0x21, strBody);
                std::printf("answered with result 000 and token %s\n", strToken.c_str());
            }
            std::fflush(stdout);
        }
        if (peer.ClientCount() >= nClients && peer.WaitForClientGone(std::chrono::milliseconds(0)))
            break;
    }
    std::printf("proxy done\n");
    return 0;
}
