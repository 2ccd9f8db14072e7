#include "tests/support/SharedLibrary.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zqtest {

#ifdef _WIN32

LoadedLibrary::LoadedLibrary(const char* pszPath) {
    m_pHandle = ::LoadLibraryA(pszPath);
    if (m_pHandle == nullptr) m_strError = "LoadLibrary error " + std::to_string(::GetLastError());
}

LoadedLibrary::~LoadedLibrary() {
    if (m_pHandle != nullptr) ::FreeLibrary(static_cast<HMODULE>(m_pHandle));
}

void* LoadedLibrary::Symbol(const char* pszName) const {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(m_pHandle), pszName));
}

bool LoadedLibrary::IsLoaded(const char* pszPath) { return ::GetModuleHandleA(pszPath) != nullptr; }

#else

LoadedLibrary::LoadedLibrary(const char* pszPath) {
    m_pHandle = ::dlopen(pszPath, RTLD_NOW | RTLD_LOCAL);
    if (m_pHandle == nullptr) m_strError = ::dlerror();
}

LoadedLibrary::~LoadedLibrary() {
    if (m_pHandle != nullptr) ::dlclose(m_pHandle);
}

void* LoadedLibrary::Symbol(const char* pszName) const { return ::dlsym(m_pHandle, pszName); }

bool LoadedLibrary::IsLoaded(const char* pszPath) {
    void* pHandle = ::dlopen(pszPath, RTLD_NOW | RTLD_NOLOAD);
    if (pHandle != nullptr) ::dlclose(pHandle);
    return pHandle != nullptr;
}

#endif

}  // namespace zqtest
