// The shared library as a host loads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/SharedLibrary.h"

extern "C" unsigned ZqTableSizeFromC(void);
extern "C" int ZqCustomerLevelFromC(void);
extern "C" unsigned ZqPassRecordSizeFromC(void);
extern "C" unsigned ZqSessionRecordSizeFromC(void);
extern "C" int ZqLoginWithNullHandleFromC(void);

namespace {

// On Windows the export table is read on the build machine, by objdump: see
// the test zq_dll_tables.
#ifndef _WIN32
std::set<std::string> DeclaredExports() {
    std::ifstream in(ZQ_PUBLIC_HEADER);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string strHeader = ss.str();
    const std::regex re(R"(ZQ_API\s+\w+\s+ZQ_CALL\s+(\w+)\s*\()");
    std::set<std::string> set;
    for (auto it = std::sregex_iterator(strHeader.begin(), strHeader.end(), re);
         it != std::sregex_iterator(); ++it)
        set.insert((*it)[1]);
    return set;
}

std::set<std::string> DefinedDynamicSymbols() {
    const std::string strCmd = std::string("nm -D --defined-only ") + ZQ_SHARED_LIBRARY;
    FILE* p = popen(strCmd.c_str(), "r");
    EXPECT_NE(p, nullptr);
    std::set<std::string> set;
    char aLine[512];
    // Symbols the linker itself defines in every shared object.
    const std::set<std::string> setLinker = {"_init", "_fini", "__bss_start", "_edata", "_end"};
    while (p && std::fgets(aLine, sizeof aLine, p)) {
        std::istringstream is(aLine);
        std::string strAddr, strType, strName;
        if (is >> strAddr >> strType >> strName && !setLinker.count(strName)) set.insert(strName);
    }
    if (p) {
        EXPECT_EQ(pclose(p), 0);
    }
    return set;
}

TEST(SharedLibrary, ExportsExactlyThePublicFunctions) {
    const auto setDeclared = DeclaredExports();
    EXPECT_GE(setDeclared.size(), 7u);
    EXPECT_EQ(DefinedDynamicSymbols(), setDeclared);
}
#endif

TEST(SharedLibrary, LoadsAndAnswers) {
    const zqtest::LoadedLibrary lib(ZQ_SHARED_LIBRARY);
    ASSERT_TRUE(lib.Loaded()) << lib.Error();
    // A call that starts no thread, so the library can be unloaded again.
    using IsConnectFn = int (*)(void*);
    auto pfn = reinterpret_cast<IsConnectFn>(lib.Symbol("IsConnect"));
    ASSERT_NE(pfn, nullptr);
    EXPECT_EQ(pfn(nullptr), 4);
}

TEST(SharedLibrary, HeaderCompilesAsC) {
    EXPECT_EQ(ZqTableSizeFromC(), 14 * sizeof(void*));
    EXPECT_EQ(ZqCustomerLevelFromC(), 1);
    // Request records: the handle and the texts, 8-byte pointers end to end.
    EXPECT_EQ(ZqPassRecordSizeFromC(), 13 * sizeof(void*));
    EXPECT_EQ(ZqSessionRecordSizeFromC(), 4 * sizeof(void*));
    EXPECT_EQ(ZqLoginWithNullHandleFromC(), 11);
}

}  // namespace
