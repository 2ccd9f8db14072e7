#include <gtest/gtest.h>

#include "protocol/Cp950Texts.h"
#include "tests/support/TestSystem.h"

namespace {

std::string ToCp950(const std::string& strUtf8) {
    std::string strCp950;
    EXPECT_TRUE(zqtest::Utf8ToCp950(strUtf8, strCp950)) << strUtf8;
    return strCp950;
}

TEST(Cp950Texts, StoredAsTheirCodePage950Bytes) {
    struct Case {
        const char* pszStored;
        const char* pszUtf8;
    };
    const Case kCases[] = {
        {kModeTextOff, u8"當前Record的CallBack模式為【關閉】：斷線時通知前端、正常情況下不通知前端。"},
        {kModeTextOn, u8"當前Record的CallBack模式為【啟動】：斷線時通知前端、正常情況下通知前端。"},
        {kGetIPMessageA, u8"6, 符合http(s):// 但不符合後續任一狀況, 請新增判別條件, GetIP參數:"},
        {kGetIPMessageB, u8"6, 不符合任一狀況, 請新增判別條件, GetIP參數:"},
        {kGetIPMessageC, u8"6, gethostbyname 回傳 NULL (找不到此域名), GetIP參數:"},
        {kGetIPMessageCHost, u8", GetHostByName參數:"},
        {kGetIPMessageD, u8"6, strServer 和 strIP 同時存在或同時不存在, GetIP參數:"},
        {kTlsNullText, u8"9, SSL登入中有變數為NULL"},
        {kConnectFailedText, u8"連接失敗！錯誤代碼："},
    };
    for (const auto& c : kCases) EXPECT_EQ(std::string(c.pszStored), ToCp950(c.pszUtf8)) << c.pszUtf8;
    EXPECT_EQ(std::string(kModeTextOff).size(), 74u);
    EXPECT_EQ(std::string(kModeTextOn).size(), 72u);
}

}  // namespace
