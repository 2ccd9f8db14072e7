// Symbolic names of the result codes that connect failures report, each as a
// table with a name for every code it does not list.
#pragma once

#include <string>

// "<code>, <name>": how every connect failure writes its code.
std::string CodeText(int nCode, const char* pszName);

// SSL_get_error classes.
const char* TlsErrorClassName(int nClass);
// X509_cmp_current_time on notAfter.
const char* ExpiryResultName(int nResult);
// X509_check_host.
const char* HostMatchResultName(int nResult);
