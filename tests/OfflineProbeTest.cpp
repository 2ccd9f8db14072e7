// The offline probe thread on a client without a link.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ZQProxyLib.h"
#include "protocol/Cp950Texts.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"

namespace {

using namespace std::chrono_literals;
using zqtest::CallbackLog;

class OfflineProbe : public ::testing::Test {
protected:
    void SetUp() override {
        InitialGlobal();
        CallbackLog::Get().Clear();
        m_pClient = new CZQClient;
        m_pClient->m_strLoginID = "U1";
        m_pClient->m_stEventHandler = zqtest::RecordingTable();
        m_pClient->m_strServer = "no-such-form";  // GetIP refuses it: no socket is made
        m_pClient->m_strPort = "443";
    }
    void TearDown() override { delete m_pClient; }  // wakes the probe thread and waits
    void StartProbe() {
        m_pClient->StartThread([this] { m_pClient->OfflineProbeThread(); });
    }
    CZQClient* m_pClient = nullptr;
};

TEST_F(OfflineProbe, ALossDetectedBeforeTheThreadRunsIsProbedOnce) {
    m_pClient->m_strLastIO = '1';
    m_pClient->SetOffline("first reason");
    StartProbe();
    ASSERT_TRUE(CallbackLog::Get().WaitForRecord("first reason", 5s));
    const auto v = CallbackLog::Get().Of("record_event_handler");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].vArgs, (std::vector<std::string>{
                              "1", std::string("LibVer=1.0.7, first reason, no-such-form, GetIP failed: ") +
                                       kGetIPMessageB + "no-such-form;"}));
    // The thread clears the check once its record has been delivered.
    const auto tDeadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_pClient->m_mtxOffline);
            if (!m_pClient->m_bOfflineCheck) {
                EXPECT_EQ(m_pClient->m_strOfflineReason, "");
                break;
            }
        }
        ASSERT_LT(std::chrono::steady_clock::now(), tDeadline) << "the check stays pending";
        std::this_thread::sleep_for(1ms);
    }
}

TEST_F(OfflineProbe, AWakeWithoutALossMakesNoRecord) {
    StartProbe();
    m_pClient->m_cvOffline.notify_all();
    EXPECT_FALSE(CallbackLog::Get().WaitForSlot("record_event_handler", 1, 200ms));
}

TEST_F(OfflineProbe, ClosedLatchesWithholdTheReport) {
    m_pClient->m_bGoingDisconnect = true;  // after a going-disconnect notice
    m_pClient->m_strLastIO = '0';
    m_pClient->SetOffline("late loss");
    StartProbe();
    EXPECT_FALSE(CallbackLog::Get().WaitForSlot("record_event_handler", 1, 300ms));
}

}  // namespace
