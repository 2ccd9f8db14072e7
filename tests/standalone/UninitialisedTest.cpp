// This program never calls InitialGlobal.
#include <gtest/gtest.h>

#include "ZQProxyLib.h"
#include "tests/support/CallbackLog.h"

namespace {

TEST(BeforeInitialGlobal, ExportsRefuse) {
    EventHandlerTable stTable = zqtest::RecordingTable();
    auto* pMarker = reinterpret_cast<CZQClient*>(0x1);
    CZQClient* pClient = pMarker;
    EXPECT_EQ(CreateClientInstance(&stTable, &pClient, "abc"), 1);
    EXPECT_EQ(pClient, pMarker);
    EXPECT_EQ(SetRecordSwitch(nullptr, "1"), 1);
    EXPECT_EQ(SetRecordSwitch(nullptr, nullptr), 1);
    EXPECT_EQ(GetCustomerLevel(), 1);
    EXPECT_EQ(IsConnect(nullptr), 4);
    EXPECT_TRUE(zqtest::CallbackLog::Get().All().empty());
}

}  // namespace
