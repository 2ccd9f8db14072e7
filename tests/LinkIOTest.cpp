// Link I/O on clients without a live connection.
#include <gtest/gtest.h>

#include <cstring>

#include "ZQProxyLib.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"

namespace {

using zqtest::CallbackLog;

class LinkIO : public ::testing::Test {
protected:
    void SetUp() override {
        InitialGlobal();
        CallbackLog::Get().Clear();
        m_stClient.m_strLoginID = "U1";
        m_stClient.m_stEventHandler = zqtest::RecordingTable();
        m_stClient.m_bIsSwitchOn = true;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> v;
        for (auto& c : CallbackLog::Get().Of("record_event_handler")) v.push_back(c.vArgs[0] + ":" + c.vArgs[1]);
        return v;
    }
    CZQClient m_stClient;
};

const unsigned char kFrame7[] = {0x1B, 0x01, 'a', 'b', 0, 'c', 'd'};

TEST_F(LinkIO, NeverConnectedClientGoesOfflineOnTheFirstWrite) {
    EXPECT_FALSE(m_stClient.SSLSendAll(kFrame7, 7));
    EXPECT_EQ(m_stClient.GetStatus(), 3);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "1:LibVer=1.0.7, SSLSendAll[U1], SendBuf[\x1B\x01" "ab], Len[7]",
                           "1:LibVer=1.0.7, SSLSendAll SSL_get_error: 1, Len:7"}));
    std::lock_guard<std::mutex> lock(m_stClient.m_mtxOffline);
    EXPECT_TRUE(m_stClient.m_bOfflineCheck);
    EXPECT_EQ(m_stClient.m_strOfflineReason,
              "SSLSendAll_SetOffline[U1], SendBuf[\x1B\x01" "ab], Len[7], SSL_get_error: 1");
    EXPECT_TRUE(m_stClient.m_bDisconnectSeen.load());
    EXPECT_EQ(m_stClient.m_strLastIO.load(), '1');
}

TEST_F(LinkIO, OfflineClientKeepsTheCopyButWritesNothing) {
    m_stClient.SetStatus(3);
    EXPECT_FALSE(m_stClient.SSLSendAll(kFrame7, 7));
    EXPECT_EQ(m_stClient.m_nLastSendLen, 7);
    EXPECT_EQ(std::memcmp(m_stClient.m_szLastSendBuf, kFrame7, 7), 0);
    EXPECT_EQ(m_stClient.m_szLastSendBuf[7], 0);
    EXPECT_EQ(Lines().size(), 1u) << "only the frame's record, no attempt";
    std::lock_guard<std::mutex> lock(m_stClient.m_mtxOffline);
    EXPECT_FALSE(m_stClient.m_bOfflineCheck);
    EXPECT_EQ(m_stClient.m_strOfflineReason, "");
}

TEST_F(LinkIO, ShortFrameIsAHeartbeatEventAndTypeThree) {
    m_stClient.SetStatus(3);
    const unsigned char kBeat[] = {0x1B, '0', 'H', 'T', 'B', 'T'};
    EXPECT_FALSE(m_stClient.SSLSendAll(kBeat, 6));
    const auto vBeat = CallbackLog::Get().Of("heartbeat_event_handler");
    ASSERT_EQ(vBeat.size(), 1u);
    EXPECT_EQ(vBeat[0].vArgs, (std::vector<std::string>{"0", "\x1B" "0HTBT"}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "2:LibVer=1.0.7, ProxyHeartbeatEvent[U1], Type[0], Msg[\x1B" "0HTBT]",
                           "3:LibVer=1.0.7, SSLSendAll[U1], SendBuf[\x1B" "0HTBT], Len[6]"}));
}

// Only what the client sends is cut for credentials: a received body that
// begins like a login request shows up to its first zero byte, in the body-read
// record and in the reason of the failed read.
TEST_F(LinkIO, ReceivedBodyThatBeginsLikeALoginShowsWhole) {
    const std::string strRest = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZab";
    for (const unsigned char uType : {0x20, 0x22, 0x24}) {
        SCOPED_TRACE(static_cast<int>(uType));
        CallbackLog::Get().Clear();
        CZQClient stClient;
        stClient.m_strLoginID = "U1";
        stClient.m_stEventHandler = zqtest::RecordingTable();
        stClient.m_bIsSwitchOn = true;
        unsigned char abBody[kFrameBufferSize];
        std::memset(abBody, 'z', sizeof abBody);  // after the zero byte: never shown
        abBody[0] = 0x1B;
        abBody[1] = uType;
        std::memcpy(abBody + 2, strRest.data(), strRest.size());
        abBody[2 + strRest.size()] = 0;
        const std::string strShown = std::string("\x1B") + static_cast<char>(uType) + strRest;

        EXPECT_FALSE(stClient.SSLRecvAll(abBody, 912));  // never connected: the read fails
        const auto vRecords = CallbackLog::Get().RecordsContaining("SSLRecvAll[U1]");
        ASSERT_EQ(vRecords.size(), 1u);
        EXPECT_EQ(vRecords[0].vArgs, (std::vector<std::string>{
                                         "2", "LibVer=1.0.7, SSLRecvAll[U1], RecvBuf[" + strShown +
                                                  "], Len[912]"}));
        std::lock_guard<std::mutex> lock(stClient.m_mtxOffline);
        EXPECT_EQ(stClient.m_strOfflineReason,
                  "SSLRecvAll_SetOffline[U1], RECVBuf[" + strShown + "], Len[912], SSL_get_error: 1");
    }
}

}  // namespace
