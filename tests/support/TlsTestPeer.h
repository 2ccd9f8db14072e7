// A scriptable proxy for the tests: an OpenSSL TLS 1.2 server on 127.0.0.1 at
// an ephemeral port. It serves one client at a time, and after a client has
// gone it accepts the next. What a client sends is cut into frames by the
// lengths of the frame-type table and kept in order.
//
// One thread of its own does all socket and TLS work; the test-side calls below
// hand it commands and may be called from any thread.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "tests/support/TestPki.h"

namespace zqtest {

struct PeerOptions {
    TestCert eCert = TestCert::Server;
    // False: accept the TCP connection and never answer the handshake.
    bool bHandshake = true;
    // Answer each heartbeat request "\x1B" "0HTBT" with "\x1B" "1HTBR".
    bool bAnswerHeartbeats = true;
    // Answer each request (every frame but a heartbeat) with a stock order
    // reply of code "000", as a proxy answers orders.
    bool bAnswerRequests = false;
    // How many replies each request gets when requests are answered.
    int nRepliesPerRequest = 1;
    // A pause after each frame received: a proxy that reads slowly.
    std::chrono::microseconds readPause{0};
    // Once the client's end of stream arrives, send bytes without pause until
    // the client closes the connection.
    bool bFloodAfterEnd = false;
    // TCP_NODELAY on each accepted socket: a frame sent right after another goes
    // out at once instead of waiting for the client's delayed acknowledgement.
    bool bNoDelay = false;
    // False: received frames are cut but not kept, so that a long run of
    // clients leaves the test's heap as it found it (Frames stays empty).
    bool bKeepFrames = true;
};

struct PeerFrame {
    int nClient;           // 1 for the first client connected, 2 for the next, ...
    unsigned char uType;   // the second header byte
    std::string strFrame;  // header and body
};

// A result frame's body (0x21, 0x23, 0x25): the code and the token at their
// places. SendFrame cuts it to the type's length.
std::string ResultBody(const std::string& strCode, const std::string& strToken = "");

class TlsTestPeer {
public:
    explicit TlsTestPeer(PeerOptions stOptions = {});
    // Drops any client without a word, stops the thread and closes the port.
    ~TlsTestPeer();
    TlsTestPeer(const TlsTestPeer&) = delete;
    TlsTestPeer& operator=(const TlsTestPeer&) = delete;

    uint16_t Port() const { return m_uPort; }
    std::string PortText() const { return std::to_string(m_uPort); }

    // True once nClients clients in all have connected: TLS handshake done, or
    // TCP accepted when the handshake is stalled. A failed handshake is no client.
    bool WaitForClient(std::chrono::milliseconds timeout, int nClients = 1);
    // True once the peer holds no connection, after having accepted at least
    // nAccepted TCP connections in all (clients, and connections whose handshake
    // failed, such as a plain TCP connect): the client closed or reset it, its
    // handshake failed, or Close or Reset ran.
    bool WaitForClientGone(std::chrono::milliseconds timeout, int nAccepted = 1);
    int ClientCount();  // clients connected so far

    // Frames received so far, in order, from every client.
    std::vector<PeerFrame> Frames();
    bool WaitForFrames(size_t nFrames, std::chrono::milliseconds timeout);
    // Bytes from the first that does not begin a frame of a type clients send
    // (the stream cannot be resynchronised after that), to the end; per client,
    // appended in order.
    std::string Unparsed();

    // Writes the bytes to the connected client, or only to client nClient
    // (PeerFrame::nClient) when it is not 0. True once all are handed to TLS;
    // false when no such client is connected (or it is only stalled), the
    // connection ends first, or 10 seconds pass.
    bool Send(const std::string& strBytes, int nClient = 0);
    // ESC, the type and the body, zero-padded or cut to the body length that the
    // frame-type table gives for frames clients receive; the body goes as given
    // for a type clients do not receive.
    bool SendFrame(unsigned char uType, const std::string& strBody, int nClient = 0);

    // No more TLS reads, so the client's writes back up once the buffers fill.
    void StopReading();
    // No more heartbeat answers.
    void GoSilent();
    // Ends the current connection: TLS close_notify, then close. Returns once
    // done. Given a client (PeerFrame::nClient), only that client's connection.
    void Close(int nClient = 0);
    // Ends the current connection with a reset (SO_LINGER 0, then close). True
    // once done; false when a client was given and it is not the one connected.
    bool Reset(int nClient = 0);
    // Starts a TLS renegotiation: sends a HelloRequest, and the client's
    // handshake then runs among the connection's other traffic. False when no
    // client is connected, one is under way already, or OpenSSL refuses.
    bool Renegotiate();
    // Writes a TLS record that does not decrypt, after what is queued: the
    // client's TLS layer fails for good on it.
    bool SendCorruptRecord();
    // Renegotiations that have completed, on every connection so far.
    int Renegotiations();

private:
    enum class CommandKind { Send, SendRaw, Close, Reset, Renegotiate };
    struct Command {
        CommandKind eKind;
        std::string strBytes;
        int nClient;  // Send: 0, or the only client it may go to
        std::shared_ptr<std::promise<bool>> pDone;
    };
    struct Connection;  // the peer thread's own state of one client

    bool Post(CommandKind eKind, std::string strBytes, int nClient = 0);

    // ---- peer thread only ----
    void Run();
    void Serve(plat::Socket nFd);
    void Stall(Connection& c);
    bool Handshake(Connection& c);
    void MarkConnected(Connection& c);
    void Talk(Connection& c);
    bool WaitIo(Connection& c, short nEvents, short& nReturned);
    bool TakeCommands(Connection* pConn);  // false: the connection is to end now
    bool WriteSends(Connection& c);
    bool ReadAvailable(Connection& c);
    void Flood(Connection& c);
    void Consume(Connection& c, const char* pData, size_t nLen);
    void EndConnection(Connection& c);
    void Wake();
    void DrainWake();

    const PeerOptions m_stOptions;
    SSL_CTX* m_pCtx = nullptr;
    plat::Socket m_nListen = plat::kInvalidSocket;
    plat::Socket m_anWake[2] = {plat::kInvalidSocket, plat::kInvalidSocket};  // wakes the peer thread
    uint16_t m_uPort = 0;

    std::mutex m_mtx;  // guards everything below
    std::condition_variable m_cv;
    std::deque<Command> m_deqCommands;
    std::vector<PeerFrame> m_vFrames;
    std::string m_strUnparsed;
    int m_nClients = 0;
    int m_nAccepted = 0;
    std::atomic<int> m_nRenegotiations{0};  // counted on the peer thread, in OpenSSL's callback
    bool m_bOpen = false;  // a TCP connection is held
    bool m_bConnected = false;  // ... and is a client (handshake done or stalled)
    bool m_bStop = false;
    std::atomic<bool> m_bReading{true};
    std::atomic<bool> m_bAnswering;

    std::thread m_thread;  // last: starts when everything above is ready
};

}  // namespace zqtest
