#include "session/Session.h"

#include <memory>

#include "session/Globals.h"
#include "session/Registry.h"
#include "session/ZQClient.h"

namespace {

std::string UpperCaseAscii(std::string strText) {
    for (char& c : strText)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return strText;
}

}  // namespace

int CreateClient(const EventHandlerTable& stTable, CZQClient** ppClient, const char* pszUserID) {
    std::unique_ptr<CZQClient> pOld;
    {
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        if (!g_bInitialized.load()) return 1;
        const std::string strLoginID = UpperCaseAscii(pszUserID);
        if (g_setLoginID.count(strLoginID) != 0) return 2;
        auto pNew = std::make_unique<CZQClient>();
        pNew->m_stEventHandler = stTable;
        pNew->m_strLoginID = strLoginID;
        pNew->SetStatus(0);
        // A client in any other status is left alone; the host keeps its own
        // copy of such a handle if it still needs it.
        if (*ppClient != nullptr && (*ppClient)->GetStatus() == 3) pOld.reset(*ppClient);
        *ppClient = pNew.release();
    }
    // Its reader takes the registry lock in its disconnect step, so the old
    // client is destroyed only now.
    pOld.reset();
    return 0;
}
