// The registry of connected login IDs: keeps one user from getting a second
// client while the first is connected.
#pragma once

#include <mutex>
#include <set>
#include <string>

// Both live for the whole process: a client's reader may still run its
// disconnect step while the process exits.
extern std::set<std::string>& g_setLoginID;
extern std::mutex& g_mtxLoginID;  // the registry lock; never recursive
