// The dispatcher thread: received frames to the host's callbacks, in order.
#include <cstring>
#include <memory>

#include "protocol/ReplyFrames.h"
#include "session/Globals.h"
#include "session/ZQClient.h"

namespace {

// ---- result frames ---------------------------------------------------------

struct ResultRow {
    const char* pszCode;
    int32_t nResult;
    bool bLoggedIn;   // status becomes 2 unless it is 3
    bool bTakeToken;  // the frame's token replaces the client's
};

constexpr ResultRow kLoginResults[] = {
    {"000", 0, true, true}, {"508", 1, false, false},  {"600", 2, false, false},
    {"602", 3, false, false}, {"603", 4, false, false}, {"604", 5, false, false},
    {"608", 6, false, false}, {"403", 7, false, false}, {"1003", 8, false, false},
    {"1010", 9, false, false}, {"1011", 10, false, false},
};
constexpr ResultRow kSessionResults[] = {
    {"000", 0, true, false},  {"100", 1, false, false},  {"101", 2, false, false},
    {"102", 3, false, false}, {"500", 4, false, false},  {"403", 5, false, false},
    {"1003", 6, false, false}, {"1010", 7, false, false}, {"1011", 8, false, false},
};
constexpr ResultRow kTokenResults[] = {
    {"000", 0, false, true},  {"002", 0, false, true},    {"100", 1, false, false},
    {"101", 2, false, false}, {"102", 3, false, false},   {"500", 4, false, false},
    {"507", 5, false, false}, {"1010", 6, false, false},  {"1011", 7, false, false},
    {"1003", 8, false, false},
};

enum class ResultSlot { Login, Session, Token };

struct ResultTable {
    unsigned char uType;
    const ResultRow* pRows;
    size_t nRows;
    int32_t nOther;  // any code not in the rows
    ResultSlot eSlot;
};

constexpr ResultTable kResultTables[] = {
    {0x21, kLoginResults, std::size(kLoginResults), 11, ResultSlot::Login},
    {0x23, kSessionResults, std::size(kSessionResults), 9, ResultSlot::Session},
    {0x25, kTokenResults, std::size(kTokenResults), 9, ResultSlot::Token},
};

// ---- order replies -----------------------------------------------------------

using ReplySlot = ZQReplyHandler EventHandlerTable::*;
struct ReplyType {
    unsigned char uType;
    ReplySlot pSlot;  // null for the stock replies, which have a callback of their own
};
constexpr ReplyType kReplyTypes[] = {
    {0x02, nullptr},
    {0x04, nullptr},
    {0x06, &EventHandlerTable::futures_reply_event_handler},
    {0x08, &EventHandlerTable::futures_reply_event_handler},
    {0x10, &EventHandlerTable::oversea_futures_reply_event_handler},
    {0x12, &EventHandlerTable::oversea_stock_reply_event_handler},
    {0x14, &EventHandlerTable::oversea_bond_reply_event_handler},
    {0x51, &EventHandlerTable::split_reply_event_handler},
};

std::string FieldText(const unsigned char* pBody, size_t nOffset, size_t nWidth) {
    const auto* p = reinterpret_cast<const char*>(pBody + nOffset);
    return std::string(p, strnlen(p, nWidth));
}

}  // namespace

void CZQClient::DispatchThread() {
    for (;;) {
        std::unique_ptr<Frame> pFrame;
        {
            std::unique_lock<std::mutex> lock(m_mtxQueue);
            if (m_queFrames.empty()) {
                // The reader ends only at status 3; a frame it still reads
                // after the status has become 3 is handed on too.
                if (!m_bReaderRunning || m_bDestroying.load()) return;
                m_cvQueue.wait(lock);
                continue;
            }
            pFrame.reset(m_queFrames.front());
            m_queFrames.pop_front();
        }
        HandleFrame(*pFrame);
    }
}

void CZQClient::HandleFrame(const Frame& stFrame) {
    const unsigned char uType = stFrame.abHeader[1];
    const unsigned char* pBody = stFrame.abBody;
    const std::string strCode = FieldText(pBody, kCodeOffset, kCodeWidth);

    for (const ResultTable& t : kResultTables) {
        if (t.uType != uType) continue;
        const ResultRow* pRow = nullptr;
        for (size_t i = 0; i < t.nRows && pRow == nullptr; ++i)
            if (strCode == t.pRows[i].pszCode) pRow = &t.pRows[i];
        int32_t nResult = pRow ? pRow->nResult : t.nOther;
        if (pRow && pRow->bLoggedIn) {
            std::lock_guard<std::mutex> lock(m_mtxStatus);
            if (m_nStatus != 3) m_nStatus = 2;
        }
        std::mutex& mtx = t.eSlot == ResultSlot::Login     ? m_mtxLoginResult
                          : t.eSlot == ResultSlot::Session ? m_mtxSessionResult
                                                           : m_mtxTokenResult;
        int32_t& nMember = t.eSlot == ResultSlot::Login     ? m_nLoginResult
                           : t.eSlot == ResultSlot::Session ? m_nSessionResult
                                                            : m_nTokenResult;
        {
            std::lock_guard<std::mutex> lock(mtx);
            nMember = nResult;
        }
        if (pRow && pRow->bTakeToken) SetToken(FieldText(pBody, kTokenOffset, kTokenWidth));
        const char* pszID = m_strLoginID.c_str();
        switch (t.eSlot) {
            case ResultSlot::Login:
                if (m_stEventHandler.login_result_event_handler)
                    m_stEventHandler.login_result_event_handler(pszID, &nResult, m_strToken.c_str());
                break;
            case ResultSlot::Session:
                if (m_stEventHandler.session_result_event_handler)
                    m_stEventHandler.session_result_event_handler(pszID, &nResult);
                break;
            case ResultSlot::Token:
                if (m_stEventHandler.token_result_event_handler)
                    m_stEventHandler.token_result_event_handler(pszID, &nResult, m_strToken.c_str());
                break;
        }
        return;
    }

    for (const ReplyType& r : kReplyTypes) {
        if (r.uType != uType) continue;
        const bool bHandled = r.pSlot ? m_stEventHandler.*r.pSlot != nullptr
                                      : m_stEventHandler.stock_reply_event_handler != nullptr;
        if (!bHandled) return;  // no copies for a callback the host left out
        std::string astrField[std::size(kReplyFields)];
        const size_t nFields = r.pSlot ? kReplyFieldsCommon : std::size(kReplyFields);
        for (size_t i = 0; i < nFields; ++i)
            astrField[i] = FieldText(pBody, kReplyFields[i].nOffset, kReplyFields[i].nWidth);
        const char* pszID = m_strLoginID.c_str();
        if (r.pSlot == nullptr) {
            m_stEventHandler.stock_reply_event_handler(
                pszID, astrField[0].c_str(), astrField[1].c_str(), astrField[2].c_str(),
                astrField[3].c_str(), astrField[4].c_str(), astrField[5].c_str(),
                astrField[6].c_str());
        } else {
            (m_stEventHandler.*r.pSlot)(pszID, astrField[0].c_str(), astrField[1].c_str(),
                                        astrField[2].c_str(), astrField[3].c_str(),
                                        astrField[4].c_str());
        }
        return;
    }

    if (uType == '0' && std::memcmp(pBody, "HTBT", 4) == 0) {
        SSLSendAll(reinterpret_cast<const unsigned char*>(g_szHtbrFrame), 6);
    } else if (uType == '1' && std::memcmp(pBody, "HTBR", 4) == 0) {
        ProxyHeartbeatEvent("HTBR", "1");
    } else if (uType == '2') {
        GoingDisconnectEvent(pBody);
    }
}
