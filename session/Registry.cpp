#include "session/Registry.h"

std::set<std::string>& g_setLoginID = *new std::set<std::string>;
std::mutex& g_mtxLoginID = *new std::mutex;
