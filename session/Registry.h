// The registry of connected login IDs: keeps one user from getting a second
// client while the first is connected.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

class CZQClient;

// Each connected ID with the clients that registered it: two clients of one
// user made before either connected may both connect, and each removes only
// its own entry. An ID is connected while it has any.
using LoginRegistry = std::map<std::string, std::set<const CZQClient*>>;

// Both live for the whole process: a client's reader may still run its
// disconnect step while the process exits.
extern LoginRegistry& g_setLoginID;
extern std::mutex& g_mtxLoginID;  // the registry lock; never recursive

// The caller holds g_mtxLoginID.
void RegisterLoginID(const std::string& strLoginID, const CZQClient* pOwner);
// True when pOwner had registered the ID; only its own entry goes.
bool UnregisterLoginID(const std::string& strLoginID, const CZQClient* pOwner);
bool IsRegisteredBy(const std::string& strLoginID, const CZQClient* pOwner);
