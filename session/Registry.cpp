#include "session/Registry.h"

LoginRegistry& g_setLoginID = *new LoginRegistry;
std::mutex& g_mtxLoginID = *new std::mutex;

void RegisterLoginID(const std::string& strLoginID, const CZQClient* pOwner) {
    g_setLoginID[strLoginID].insert(pOwner);
}

bool UnregisterLoginID(const std::string& strLoginID, const CZQClient* pOwner) {
    const auto it = g_setLoginID.find(strLoginID);
    if (it == g_setLoginID.end() || it->second.erase(pOwner) == 0) return false;
    if (it->second.empty()) g_setLoginID.erase(it);
    return true;
}

bool IsRegisteredBy(const std::string& strLoginID, const CZQClient* pOwner) {
    const auto it = g_setLoginID.find(strLoginID);
    return it != g_setLoginID.end() && it->second.count(pOwner) != 0;
}
