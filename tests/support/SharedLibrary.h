// Loading a shared library at run time as a host does: dlopen on Linux,
// LoadLibrary on Windows.
#pragma once

#include <string>

namespace zqtest {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* pszPath);
    ~LoadedLibrary();  // unloads it
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool Loaded() const { return m_pHandle != nullptr; }
    std::string Error() const { return m_strError; }  // why it did not load
    void* Symbol(const char* pszName) const;  // null when the library has none
    // Whether the library is loaded in this process now, by anyone.
    static bool IsLoaded(const char* pszPath);

private:
    void* m_pHandle = nullptr;
    std::string m_strError;
};

}  // namespace zqtest
