/*
 * ZQProxyLib: client library for the order proxy.
 *
 * The host initialises the library once (InitialGlobal), creates one client per
 * user (CreateClientInstance), connects it, logs in, sends requests and receives
 * results, replies and records through the callbacks of its EventHandlerTable.
 *
 * Texts are plain 8-bit, NUL-terminated. Some fixed texts are Traditional Chinese
 * in code page 950. Every text handed to a callback is valid only during that
 * call; copy it if you need it later.
 *
 * Unloading. On Windows, InitialGlobal pins the DLL: the OpenSSL built into it
 * does so as it starts, and FreeLibrary no longer unloads it. Until then each
 * load and free of the DLL leaves about 72 KB behind: the exception pool of
 * the static C++ runtime, which every DLL built with that runtime leaves. On
 * Linux, InitialGlobal pins nothing; dlclose unloads the library until it
 * has started its first thread, and each such unload leaves the library's
 * process-wide state behind (under 110 bytes: the registry of connected IDs
 * and, after InitialGlobal, the machine identity), which is kept for the life
 * of the process because a client's thread may use it while the process
 * ends. On both, that first thread (started by the
 * first CreateClientInstance that makes a client, or by GetCustomerLevel)
 * keeps the library loaded until the process ends. The library frees
 * OpenSSL's per-thread state as each of its threads ends, and on Windows also
 * as each host thread that called it ends.
 *
 * Threads. Every export may be called from any host thread. Each connected
 * client has three threads of its own: the reader (reads the link, runs the
 * heartbeat clock, makes the disconnect step), the dispatcher (hands the
 * received frames to the callbacks, one at a time and in arrival order, and
 * answers the proxy's heartbeat requests) and the offline probe (after a loss
 * the client found itself, one plain TCP connect to the proxy, reported as a
 * record). Per callback slot, the thread it runs on, what the library holds
 * meanwhile, and what it may call ("this client" is the one whose login ID the
 * callback receives; "deadlocks" means the call never returns):
 *   0, 1, 13 (results), 3 to 7 and 12 (replies), 8 (going-disconnect notice),
 *   9 with type "1" (a heartbeat answer received):
 *       the dispatcher, no lock held. Any export: send on this client or
 *       another, close this client or another, create and connect other
 *       clients. Not CreateClientInstance on the variable that holds this
 *       client: freeing it would wait for this very thread.
 *   2 (disconnect):
 *       the reader, under the registry lock, which every CreateClientInstance,
 *       every ProxyConnect that connects and every client's disconnect step
 *       in the process take: CreateClientInstance, and ProxyConnect of another
 *       client (at the latest once it has connected), deadlock. A send on this
 *       client fails at once (it is offline).
 *   9 with type "0" (a heartbeat frame being written):
 *       the writing thread, under this client's send lock: the dispatcher for
 *       the answers to the proxy's requests, the host thread in ProxyConnect
 *       for the first request, and for the clock's requests the reader, or
 *       whichever thread holds the send lock when one falls due (a host
 *       thread in a send, the dispatcher), after its own frame. A send on this
 *       client deadlocks.
 *   10 (record):
 *       any of the threads above and the host thread of the call that made
 *       the record, several at once. Some records come under a lock:
 *         - the records of a write (types "1" and "3" that begin
 *           "SSLSendAll", the "ProxyHeartbeatEvent[...]" records of a
 *           heartbeat frame being written, "OnHeartbeatRequest error"), under
 *           this client's send lock, on the writing thread: a send on this
 *           client deadlocks;
 *         - "SetRecordType is ..." and the record of a missing slot 11, under
 *           this client's record-switch lock, in SetRecordSwitch:
 *           SetRecordSwitch on this client deadlocks;
 *         - the record of a missing slot 2, under the registry lock, on the
 *           reader: CreateClientInstance and ProxyConnect deadlock.
 *       The simplest rule: call into the library from a thread of your own.
 *   11 (record-switch result):
 *       the host thread in SetRecordSwitch, under this client's record-switch
 *       lock: SetRecordSwitch on this client deadlocks.
 * Two callbacks on two threads can also deadlock each other. This happens when
 * each runs under one of these locks and calls what takes the other's lock.
 * The calls that take a lock: CreateClientInstance and ProxyConnect take the
 * registry lock; a send on a client, and ProxyConnect of it, take that
 * client's send lock; SetRecordSwitch on a client takes its record-switch
 * lock. For example, a send on a client from slot 11 can deadlock against a
 * record of that client's write whose callback calls SetRecordSwitch on it;
 * so can a send on a client from slot 2 against a record of that client's
 * write whose callback calls CreateClientInstance, and two records of writes
 * on two clients whose callbacks each send on the other. Freeing a client waits for
 * its threads: a callback must not free a client whose callback is waiting for
 * the first callback's thread (two dispatchers that free each other's
 * clients). A call that a host thread makes outside every callback never
 * deadlocks in any of these ways, provided the callbacks that the call itself
 * runs do not.
 * The disconnect callback is not a client's last callback. The dispatcher may
 * still be handing over the frames received before the loss or the close, and
 * after a loss the client found itself, the offline probe's record comes from
 * the probe's own thread, often after the disconnect callback. No callback of
 * a client comes once the CreateClientInstance that frees it (below) has
 * returned: free the host's own state of that session then.
 *
 * Return quickly from the dispatcher's callbacks (results, replies, the
 * going-disconnect notice, heartbeat answers). The same thread also answers
 * the proxy's heartbeat requests, between two callbacks: a callback that takes
 * long delays those answers, and the proxy may take the silence for a lost
 * link. Received frames wait for the dispatcher in a queue without a bound, so
 * a slow callback also lets memory grow. Hand long work to a thread of your
 * own.
 *
 * Output: the library writes to the process's standard output only when
 * ProxyConnect fails, and to standard error only when the record switch is
 * set; nothing else, and no files.
 *   - ProxyConnect code 2 (the TCP connect failed): one line on standard
 *     output, a fixed text in code page 950 (in plain words "connection
 *     failed, error code: ") followed by the error text, such as
 *     "10061, WSAECONNREFUSED", and a line end.
 *   - ProxyConnect code 1 (the socket interface could not start): on standard
 *     output "WSAStartup()fail:", the error text and the two characters "/n",
 *     with no line end.
 *   - each SetRecordSwitch call that sets the switch: one line on standard
 *     error, "m_bIsSwitchOn=1, strType=<the text given>\n" (0 when off).
 * Both standard-output texts are flushed at once.
 *
 * A callback that throws an exception on one of the client's threads ends that
 * thread's work: the client goes offline (status 3) and its disconnect
 * callback follows, unless that is the callback that threw. Nothing of the
 * client is left open or allocated once it is freed. Do not rely on this: a
 * callback should return normally.
 */
#ifndef ZQPROXYLIB_H
#define ZQPROXYLIB_H

#include <stdint.h>

#if defined(_WIN32)
/* dllexport only while the library itself is built; a host imports. */
#ifdef ZQPROXYLIB_EXPORTS
#define ZQ_API __declspec(dllexport)
#else
#define ZQ_API __declspec(dllimport)
#endif
#define ZQ_CALL __stdcall
#else
#define ZQ_API __attribute__((visibility("default")))
#define ZQ_CALL
#endif

#ifdef __cplusplus
class CZQClient;
extern "C" {
#else
/* Opaque client handle; the host only stores and passes it. */
typedef struct CZQClient CZQClient;
#endif

/* ---------------------------------------------------------------------------
 * Callbacks. The first argument of every slot is the client's login ID (the
 * user ID given to CreateClientInstance, upper-cased). Any slot may be null.
 * ------------------------------------------------------------------------- */

/* Slots 0 and 13: result number (pointer to a copy, valid during the call) and
 * the client's current token (at most 100 bytes; empty until a result brought
 * one). Dispatcher thread, no lock held.
 *
 * The result number comes from the 4-byte code text of the proxy's result
 * frame, compared exactly ("0000" and "00" are not "000"):
 *   slot 0, password login (frame 0x21):
 *     "000" 0, "508" 1, "600" 2, "602" 3, "603" 4, "604" 5, "608" 6, "403" 7,
 *     "1003" 8, "1010" 9, "1011" 10, any other code 11.
 *   slot 13, token update (frame 0x25):
 *     "000" 0, "002" 0, "100" 1, "101" 2, "102" 3, "500" 4, "507" 5, "1010" 6,
 *     "1011" 7, "1003" 8, any other code 9.
 * Only result 0 of slot 0 logs the client in: its status becomes 2 (unless it
 * is already 3). Any other login result leaves the status as it was: a client
 * that was only connected (status 1) stays so. A token update never changes
 * the status.
 * Result 0 (of either slot) takes the frame's token as the client's token
 * before the call; any other result passes the token of an earlier result. */
typedef void(ZQ_CALL *ZQTokenResultHandler)(const char *pszLoginID, int32_t *pnResult,
                                             const char *pszToken);
/* Slot 1: result number of a session login (frame 0x23), from the code text
 * as for slots 0 and 13:
 *   "000" 0, "100" 1, "101" 2, "102" 3, "500" 4, "403" 5, "1003" 6, "1010" 7,
 *   "1011" 8, any other code 9.
 * Only result 0 logs the client in (status 2, unless it is already 3); a
 * session login carries no token. Dispatcher thread, no lock held. */
typedef void(ZQ_CALL *ZQResultHandler)(const char *pszLoginID, int32_t *pnResult);
/* Slot 2: the link is gone, once per connection: the socket is closed and the
 * login ID free again. Reader thread, under the library's registry lock: do
 * not call CreateClientInstance or ProxyConnect from inside it (see the top of
 * this header). Callbacks of the client may still follow it. */
typedef void(ZQ_CALL *ZQDisconnectHandler)(const char *pszLoginID);
/* Slots 3, 5, 6, 7, 12: code, message, texts A, B, C. Dispatcher thread, no
 * lock held.
 * Each text is a fixed-width field of the proxy's reply, zero-padded on the
 * wire: it arrives cut at its first zero byte, and whole (terminated by the
 * library) when it fills its width. At most: code 4 bytes, message 512, A 20,
 * B 20, C 100. The code is a text, such as "000", not a number: compare it as
 * a text ("000" and "0" differ). The bytes are passed as the proxy sent them,
 * with no conversion: a Chinese text arrives in the proxy's code page (950 for
 * Traditional Chinese), not in UTF-8. What each code and text means is the
 * proxy's to say; the library only delivers them. */
typedef void(ZQ_CALL *ZQReplyHandler)(const char *pszLoginID, const char *pszCode,
                                      const char *pszMessage, const char *pszTextA,
                                      const char *pszTextB, const char *pszTextC);
/* Slot 4: as ZQReplyHandler plus texts D (at most 1 byte: empty when its byte
 * is zero) and E (at most 8 bytes), read the same way. Dispatcher thread, no
 * lock held. */
typedef void(ZQ_CALL *ZQStockReplyHandler)(const char *pszLoginID, const char *pszCode,
                                           const char *pszMessage, const char *pszTextA,
                                           const char *pszTextB, const char *pszTextC,
                                           const char *pszTextD, const char *pszTextE);
/* Slot 8: the proxy announced a disconnect; reason is one character (or empty).
 * Dispatcher thread, no lock held. */
typedef void(ZQ_CALL *ZQGoingDisconnectHandler)(const char *pszLoginID, const char *pszReason);
/* Slot 9: type "0" and the six bytes of a heartbeat frame being written, a
 * request or the answer to the proxy's (on the writing thread, under the
 * client's send lock: do not send on this client from inside it), or type "1"
 * and "HTBR" for an answer received (dispatcher thread, no lock held). */
typedef void(ZQ_CALL *ZQHeartbeatHandler)(const char *pszLoginID, const char *pszType,
                                          const char *pszFrame);
/* Slot 10: a record: type "0" receive, "1" send, "2" event, "3" short transfer;
 * the line begins "LibVer=1.0.7, ". It may run on several threads at once, and
 * under a lock for some records (see the top of this header).
 * A new client's record switch is off. Until SetRecordSwitch turns it on, only
 * these records come here, and they come whatever the switch:
 *   - a failed connect ("GetLastError(ProxyConnect)=...") and a close
 *     ("CloseByInstance."), type "2";
 *   - the going-disconnect notice ("GoingDisconnectEvent[<ID>], LastSendBuf[
 *     ..."), type "2", but only when no other record of the connection has
 *     come before it;
 *   - the offline probe's report, type "0" or "1";
 *   - "OnHeartbeatRequest error", type "3": a heartbeat request could not be
 *     written;
 *   - "SetRecordType exception=...", type "2": SetRecordSwitch returned -1;
 *   - the records of a missing slot 2 or 11 (below).
 * After a close or a failed connect, and after a going-disconnect notice (its
 * own record aside), no record of the client comes at all until a connect of
 * it succeeds: not even these.
 * A null slot makes a record of type "2" for three slots, and nothing for the
 * others (<ID> is the login ID):
 *   2   "OfflineEvent[<ID>], call ssl_disconnect_event_handler fail", after a
 *       lost link, whatever the switch; never after a close or a
 *       going-disconnect notice;
 *   9   "ProxyHeartbeatEvent[<ID>], call heartbeat_event_handler fail", for
 *       each heartbeat frame written and each answer received, only with the
 *       switch on;
 *   11  "RecordSwitchResultEvent[<ID>], call record_switch_result_event_handler
 *       fail", at each SetRecordSwitch that returns 0, whatever the switch.
 * A null slot 8 makes none: the notice has closed the records first. A null
 * slot 10 silences every record. */
typedef void(ZQ_CALL *ZQRecordHandler)(const char *pszLoginID, const char *pszType,
                                       const char *pszLine);
/* Slot 11: the record switch as "0" or "1" and its mode text (code page 950).
 * Host thread of SetRecordSwitch, under the client's record-switch lock: do
 * not call SetRecordSwitch on this client from inside it. */
typedef void(ZQ_CALL *ZQRecordSwitchHandler)(const char *pszLoginID, const char *pszSwitch,
                                             const char *pszModeText);

/* The host's callback table, copied whole by CreateClientInstance: the host's
 * table may be freed as soon as that call returns. */
typedef struct EventHandlerTable {
    ZQTokenResultHandler login_result_event_handler;           /* 0: result 0x21 */
    ZQResultHandler session_result_event_handler;              /* 1: result 0x23 */
    ZQDisconnectHandler ssl_disconnect_event_handler;          /* 2 */
    ZQReplyHandler futures_reply_event_handler;                /* 3: replies 0x06, 0x08 */
    ZQStockReplyHandler stock_reply_event_handler;             /* 4: replies 0x02, 0x04 */
    ZQReplyHandler oversea_futures_reply_event_handler;        /* 5: reply 0x10 */
    ZQReplyHandler oversea_stock_reply_event_handler;          /* 6: reply 0x12 */
    ZQReplyHandler oversea_bond_reply_event_handler;           /* 7: reply 0x14 */
    ZQGoingDisconnectHandler going_disconnect_event_handler;   /* 8 */
    ZQHeartbeatHandler heartbeat_event_handler;                /* 9 */
    ZQRecordHandler record_event_handler;                      /* 10 */
    ZQRecordSwitchHandler record_switch_result_event_handler;  /* 11 */
    ZQReplyHandler split_reply_event_handler;                  /* 12: reply 0x51 */
    ZQTokenResultHandler token_result_event_handler;           /* 13: result 0x25 */
} EventHandlerTable;

/* ---------------------------------------------------------------------------
 * Session exports
 * ------------------------------------------------------------------------- */

/* Prepares the library. Call once, before anything else; later calls change
 * nothing. */
ZQ_API void ZQ_CALL InitialGlobal(void);

/* Creates a client for a user and stores it in *ppClient.
 *   0  created and stored; its status is 0
 *   1  InitialGlobal has not been called; nothing changed
 *   2  the upper-cased user ID is connected on another client; nothing changed.
 *      A closed or lost client keeps its ID until its disconnect callback
 *      (ssl_disconnect_event_handler) has run. Two clients of one user made
 *      before either connected may both connect: each holds the ID for
 *      itself and gets its own disconnect callback, and the ID is free once
 *      both have had theirs. A failed ProxyConnect frees no ID.
 *   3  pTable, ppClient or pszUserID is null; nothing changed
 *  -1  out of memory or a system failure; nothing changed
 * *ppClient must hold null or a handle that this library stored there: the
 * library reads the status of the client it holds.
 * A client already in *ppClient is freed when its status is 3, and the call
 * waits until its threads have ended: until its disconnect callback has
 * returned (at most about 5 s after a CloseByInstance, see there), until its
 * dispatcher has handed over the frames it had received, and, after a loss the
 * client found itself, until its offline probe is done. The probe's plain TCP
 * connect to the proxy gives up about 21 s after the loss at the latest (on
 * Windows the system's own connect time-out, on Linux the library's bound of
 * 21 s; plus a name lookup when the server text is a host name), and its
 * record follows.
 * So the call may take about 21 s, and longer when the client's remaining
 * callbacks take long. A client in any other status is left alone and
 * *ppClient is overwritten. This is the only way a
 * client is freed: there is no call that frees one by itself, so a client that
 * the host lets go of in status 0, 1 or 2 stays in memory. Once freed, its
 * handle, and every copy the host kept of it, must not be passed to any call.
 * Do not call this from a callback of the client held in *ppClient. */
ZQ_API int ZQ_CALL CreateClientInstance(EventHandlerTable *pTable, CZQClient **ppClient,
                                        const char *pszUserID);

/* Status of a client: 0 created, 1 connected, 2 logged in, 3 offline or closing;
 * 4 for a null handle. */
ZQ_API int ZQ_CALL IsConnect(CZQClient *pClient);

/* Closes a connected or logged-in client.
 *   1  the client was in status 1 or 2 and is now closing (status 3)
 *   0  null handle, or the client was not connected; nothing changed. Also
 *      for a close that comes while another one of the same client runs:
 *      from another thread at the same moment, or from inside the close's
 *      own record callback. Only one close returns 1 and reports the close.
 * The close does not wait. Every request that returned 0 before it still
 * reaches the proxy: the reader stops at once; it shuts the link's sending
 * side (after the TLS close notice, which goes out only if the reader was not
 * waiting for a frame at that moment: a wait that ends at status 3 counts as a
 * failed read), then reads and drops what the proxy still sends until the
 * proxy closes its side, so that closing the socket resets nothing the proxy
 * has not read. Then the socket is closed,
 * the login ID is free again and the disconnect callback runs: a few
 * milliseconds after the close when the proxy closes at once, at the latest
 * one receive time-out (5 s) after it whatever the proxy does. Every part of
 * the close ends by then: a frame already begun, a write in progress on
 * another thread (meanwhile the reader goes on reading and dropping what the
 * proxy sends, so that a proxy blocked writing to the client goes on reading
 * that write), a request waiting for a renegotiation (it fails at once), the
 * TLS close and the drain.
 * A link lost without a close (a proxy that closed or went silent, a failed
 * write) is closed at once, without that wait.
 * The frames the client had received whole before the close are still handed
 * to their callbacks, after the close and after the disconnect callback too,
 * and so is a frame whose first byte had come before the close, once it has
 * come whole within that time.
 * What the proxy sends after the close is read and dropped: the reply to an
 * order sent just before the close is not delivered unless it came in before
 * the close.
 * The close is reported with record type "2" even when the record switch is off;
 * after it no further record of this client reaches the host. */
ZQ_API int ZQ_CALL CloseByInstance(CZQClient *pClient);
/* As CloseByInstance, with the same wait and the same one winner; nType only
 * appears in the close record. */
ZQ_API int ZQ_CALL CloseByInstanceNew(CZQClient *pClient, int32_t nType);

/* Sets the record switch from the first character of pszType: "0" exactly turns
 * ordinary records off, any other text beginning with '0' or '1' turns them on.
 * The switch of a new client is off; ProxyConnect does not change it, and it
 * may be set in any status. Each call that returns 0 writes one line to
 * standard error (see the top of this header).
 *   0  set; slot 11 reports the new mode
 *   1  InitialGlobal has not been called
 *   2  null handle
 *   3  pszType is null, empty or begins with neither '0' nor '1'
 *  -1  an exception while setting (reported as a record)
 * Events (disconnects, going-disconnect notices) are reported whatever the
 * switch. */
ZQ_API int ZQ_CALL SetRecordSwitch(CZQClient *pClient, const char *pszType);

/* Always 1. */
ZQ_API int ZQ_CALL GetCustomerLevel(void);

/* ---------------------------------------------------------------------------
 * Connecting
 * ------------------------------------------------------------------------- */

/* Connects a new client (status 0) to the proxy over TLS 1.2 and starts its
 * threads.
 *
 * pszServer takes the first of these forms that fits; every comparison is
 * case-sensitive and starts at the text's first character:
 *   a. "http://" or "https://", an address, "/" and anything: the address;
 *   b. "http://" or "https://" and any text that holds the host-name suffix;
 *   c. an address alone;
 *   d. an address, one white-space character and digits; or an address, ":"
 *      and digits: the address (the digits are ignored; after a white-space
 *      character other than a blank, with no blank in the text, the whole text
 *      is taken as the address);
 *   e. any other text that holds the host-name suffix.
 * Any other text returns 6. An address is four runs of digits, each two joined
 * by any one character (not only a dot); it is not checked further. In a, c
 * and the white-space form of d it is converted as inet_addr converts it, and
 * one that does not convert (such as "300.1.1.1" or "1a2b3c4") connects to
 * 255.255.255.255, which fails with code 2. In the ":" form of d it is looked
 * up by name, as a host name is: a dotted address yields itself, and one that
 * does not convert is, unless a name server knows it, not found (code 6). In
 * b and e the host name is the text up to and including the suffix's first
 * occurrence (a port or path after it is dropped), and it is looked up by
 * name, IPv4, first address; a name that is not found gives 6. The host-name
 * suffix is fixed when the library is built, by the CMake setting
 * ZQ_HOST_NAME_SUFFIX; the default is ".com.tw".
 *
 * pszPort is read as atoi reads it: leading white space, an optional sign, then
 * digits up to the first other character; a text without digits gives 0. The
 * port is the low 16 bits of that value, with no range check ("443" 443, "abc"
 * 0, "70000" 4464, "-1" 65535). A port inside pszServer is never used.
 *
 * The certificate must chain to a trusted root, be unexpired and match
 * pszServer exactly as given, not the address it resolved to: OpenSSL's
 * host-name match against the certificate's DNS names (against its subject's
 * common name when it has none). An IP-address entry of the certificate never
 * matches. So only forms c (an address that the certificate names as a DNS
 * name or common name) and e without anything after the suffix (a host name
 * alone) can pass; a text with a scheme, a port or a path returns 5.
 * The trusted roots:
 *   - on Linux, OpenSSL's default paths, which the two variables replace:
 *     SSL_CERT_FILE, when set, takes the place of the default file (the
 *     system's bundle) and SSL_CERT_DIR that of the default folder. So
 *     SSL_CERT_FILE naming one CA makes that CA the store's only loaded
 *     certificate, while the default folder is still searched unless
 *     SSL_CERT_DIR names another;
 *   - on Windows, the system's ROOT store, to which the file and the folder
 *     that SSL_CERT_FILE and SSL_CERT_DIR name are added; OpenSSL's own
 *     built-in paths are not read. The variables are read from the process's
 *     environment, so a host that sets them with SetEnvironmentVariable (or
 *     with its own C runtime's _putenv) is seen.
 * The first connect of the process that gets past the server text reads the
 * store, and every later connect of every client uses that store: set the
 * variables before it; later changes of them are not seen. Only a read that
 * finds no certificate at all (paths that name nothing, and on Linux no
 * system bundle) is not kept, and the next connect reads again.
 *   0  connected: status 1, the first heartbeat request sent
 *   1  the socket interface could not start
 *   2  the TCP connect failed
 *   3  the TLS handshake failed (an untrusted or expired certificate included)
 *   4  the server sent no certificate
 *   5  the certificate does not match pszServer
 *   6  pszServer has no form the library accepts, or the name lookup that its
 *      form asks for found no address; the record (below) tells which
 *   7  InitialGlobal has not been called
 *   8  null handle
 *   9  no TLS context or connection could be made
 *  10  no socket could be made
 *  11  the certificate has expired or its time cannot be compared
 *  12  nothing connected: no link, thread or registered ID of this call stays,
 *      and the status stays as it is (a status 3 never changes). This is when
 *      - the client is not in status 0 (connected, logged in or closed):
 *        create a new client to reconnect;
 *      - another ProxyConnect of the same client is still running: this one
 *        returns at once and the other goes on;
 *      - a request sent on the client while this call ran failed, as on any
 *        client not yet connected, and so took it to status 3: create a new
 *        client to connect.
 *  13  pszServer or pszPort is null
 *  14  the client's threads could not be started: nothing stays connected, the
 *      client is in status 3
 * Codes 1 to 6 and 9 to 11 are also reported, with their reason, as a record of
 * type "2"; after such a failure no further record reaches the host until a
 * successful connect.
 * Until this call has handed the link to the client, the client is not yet
 * connected: a request sent meanwhile fails (and ends the connect with 12), and
 * CloseByInstance returns 0 and closes nothing.
 * The TCP connect gives up when the server does not answer: on Windows after
 * the system's connect time-out, about 21 s; on Linux after the library's
 * bound of 21 s. Either way the call returns 2, and its record reads
 * "10060, WSAETIMEDOUT".
 * Each wait of the TLS handshake ends after one receive time-out (5 s) in
 * which the server sends nothing (code 3).
 * Each write to the proxy is bounded by a send time-out of 5 seconds: a proxy
 * that stops reading takes the client offline instead of blocking the sending
 * thread. Reads time out after 5 seconds and drive the heartbeat. These bounds
 * hold however often the process receives signals.
 * The proxy may renegotiate TLS at any time. Only the client's reader thread
 * moves a renegotiation on; a request sent meanwhile waits for it to end,
 * within the same send time-out, and is then written. A request whose last
 * record is only partly written when the proxy asks is finished first, since
 * the handshake cannot start before. A request waiting for a renegotiation
 * when the client goes to status 3 fails at once. A heartbeat request of the
 * clock that falls due during a renegotiation is counted but not written,
 * unless another thread is sending then: that thread writes it after its own
 * frame, once the renegotiation lets it.
 * A link whose TLS layer has failed (a record that does not decrypt, a fatal
 * alert) is no renegotiation: requests fail at once with their write-failed
 * code. While the client is logged in, the heartbeat request that the failed
 * read sets off fails to write and takes the client offline with that
 * reason; before login the failed read takes it offline itself. */
ZQ_API int ZQ_CALL ProxyConnect(CZQClient *pClient, const char *pszServer, const char *pszPort);

/* ---------------------------------------------------------------------------
 * Login requests
 *
 * A request record is the client handle followed by texts: apszText[k] is
 * text #k+1, NUL-terminated, or null. The library reads only the texts of its
 * own request, during the call, and never writes the record; keep it unchanged
 * until the call returns. Nothing names the texts' roles: they are known by
 * their place, and each has a maximum length in bytes (below). A text longer
 * than its field is never sent cut: its rule fails first. The texts without a
 * rule are sent cut to their field's width.
 *
 * No request looks at the client's status. On a connected client that has not
 * logged in (status 1), every request, orders included, is written like any
 * other and left to the proxy: whatever it answers, or its silence, is what
 * the host gets. On a client never connected (status 0) the write fails: the
 * call returns its write-failed code and the client goes to status 3 for good,
 * so that ProxyConnect on it returns 12; create a new client to connect.
 *
 * Each call checks the texts in the order listed, lays out the request and
 * writes it whole, then returns at once: the answer comes later to
 * login_result_event_handler, session_result_event_handler or
 * token_result_event_handler. The records of the write reach
 * record_event_handler on the calling thread under the client's send lock: do
 * not send on the same client from inside it. Records never show the texts
 * after #1 of these requests.
 * ------------------------------------------------------------------------- */

typedef struct LoginWithPassRecord {
    CZQClient *pClient;
    const char *apszText[12];
} LoginWithPassRecord;

typedef struct LoginWithSessionRecord {
    CZQClient *pClient;
    const char *apszText[3];
} LoginWithSessionRecord;

/* Password login. Texts, in check order, required unless marked: #1 at most 10
 * bytes, #2 1, #3 50, #5 2, #6 1, #7 30, #8 20, #9 2750, #10 250, #12 2;
 * #4 (10 bytes) and #11 (256 bytes) have no rule and may be null.
 *   0      written
 *   1..10  the first text that failed, in the order above (#1 gives 1, #5 4,
 *          #12 10)
 *  11      null record or client handle; nothing else is looked at
 *  12      the write failed: the client is not connected, closed or offline,
 *          or the link broke (then the client goes offline, status 3)
 *  -1      an exception (out of memory) */
ZQ_API int ZQ_CALL InitializeWithPass(const LoginWithPassRecord *pRecord);

/* Session login and token update. Texts, all required, in check order: #1 at
 * most 10 bytes, #2 100, #3 2.
 *   0      written
 *   1..3   the first text that failed
 *   4      null record or client handle; nothing else is looked at
 *   5      the write failed (as for InitializeWithPass)
 *  -1      an exception (out of memory) */
ZQ_API int ZQ_CALL InitializeWithSession(const LoginWithSessionRecord *pRecord);
ZQ_API int ZQ_CALL UpdateTokenWithSession(const LoginWithSessionRecord *pRecord);

/* ---------------------------------------------------------------------------
 * Stock orders
 * ------------------------------------------------------------------------- */

/* One record for the three calls. Texts are numbered and checked as for the
 * login requests; each call reads only the texts it names below, and the others
 * may hold anything, null included. A text longer than its maximum is never
 * sent cut: its rule fails first. Each call writes a frame of 3668 bytes, with
 * the first 50 bytes of the machine identity in a field of its own, and returns
 * at once: replies come later through the reply callbacks. The records of the
 * write reach record_event_handler on the calling thread under the client's
 * send lock: do not send on the same client from inside it.
 *
 * Conditions compare a text with blanks, tabs, line feeds, carriage returns,
 * form feeds and vertical tabs cut from both ends, exactly and with case; a
 * null text matches nothing. The texts themselves are sent as given. */
typedef struct StockOrderRecord {
    CZQClient *pClient;
    const char *apszText[27];
} StockOrderRecord;

/* Stock order: reads #1 to #14 and #17 to #24. Texts, in check order, with
 * their maximum lengths; required (R) or optional (O):
 *   #2 100 R, #1 100 R, #3 10 R, #4 10 R, #5 4 R, #6 7 R, #7 6 R, #8 1 R,
 *   #9 1 R, #10 1 R, #11 1 R, #12 8 R, #13 15 R, #14 1 R, #17 2 R, #18 2 O,
 *   #19 250 O, #20 2750 O, #21 30 O, #22 20 O, #23 1 O, #24 6 O.
 *   0      written
 *   1..22  the first text that failed, in the order above (#2 gives 1, #1 2,
 *          #17 15, #24 22)
 *  23      null record or client handle; nothing else is looked at
 *  24      the write failed: the client is not connected, closed or offline,
 *          or the link broke (then the client goes offline, status 3)
 *  -1      an exception (out of memory) */
ZQ_API int ZQ_CALL SendStockOrder(const StockOrderRecord *pRecord);

/* Stock alteration: reads #1 to #24. Texts, in check order, with their maximum
 * lengths; required (R), optional (O) or conditional (C):
 *   #2 100 R, #1 100 R, #3 10 R, #4 10 R, #5 4 R, #6 7 R, #7 6 R, #8 1 R,
 *   #9 1 R, #10 1 R, #11 1 R, #12 8 R, #13 15 C, #14 1 R, #15 13 R, #16 5 R,
 *   #17 2 R, #18 2 O, #19 250 O, #20 2750 O, #21 30 O, #22 20 O, #23 1 O,
 *   #24 6 O.
 * The conditional text: #13 is required when #8 is "C", else optional.
 *   0      written
 *   1..24  the first text that failed, in the order above (#13 gives 13, #15
 *          15, #17 17, #24 24)
 *  25      null record or client handle; nothing else is looked at
 *  26      the write failed (as for SendStockOrder)
 *  -1      an exception (out of memory) */
ZQ_API int ZQ_CALL SendStockAlter(const StockOrderRecord *pRecord);

/* Stock pre-alteration: reads #1 to #8, #10, #12 to #23 and #25 to #27 (not
 * #9, #11 or #24). Texts, in check order, with their maximum lengths; required
 * (R) or optional (O), none conditional:
 *   #2 100 R, #1 100 R, #3 10 R, #4 10 R, #5 4 O, #6 7 O, #7 6 O, #8 1 R,
 *   #13 15 O, #25 8 O, #12 8 O, #10 1 O, #14 1 O, #15 13 O, #16 5 O, #17 2 R,
 *   #18 2 O, #19 250 O, #20 2750 O, #21 30 O, #22 20 O, #23 1 O, #26 1 O,
 *   #27 15 O.
 *   0      written
 *   1..24  the first text that failed, in the order above (#13 gives 9, #25
 *          10, #10 12, #27 24)
 *  25      null record or client handle; nothing else is looked at
 *  26      the write failed (as for SendStockOrder)
 *  -1      an exception (out of memory) */
ZQ_API int ZQ_CALL SendPreAlterStock(const StockOrderRecord *pRecord);

/* ---------------------------------------------------------------------------
 * Futures and options orders
 * ------------------------------------------------------------------------- */

/* One record for the five calls, read and written as the stock orders' (above)
 * but with frames of 3716 bytes. #33 is the book number, #34 the sequence
 * number. */
typedef struct FuturesOrderRecord {
    CZQClient *pClient;
    const char *apszText[38];
} FuturesOrderRecord;

/* Futures or options order: reads #1 to #32 and #35. Texts, in check order,
 * with their maximum lengths; required (R), optional (O) or conditional (C):
 *   #2 100 R, #1 100 R, #3 2 R, #4 10 R, #5 10 R, #6 7 R, #7 3 R, #8 7 R,
 *   #9 1 O, #10 1 R, #11 7 R, #12 1 C, #13 6 R, #14 8 C, #15 1 R, #16 7 O,
 *   #17 1 O, #18 6 O, #19 8 O, #20 1 O, #21 8 R, #22 1 R, #23 15 R, #24 1 O,
 *   #25 1 O, #26 2 O, #27 250 O, #28 2750 O, #29 30 O, #30 20 O, #31 1 O,
 *   #32 2 R, #35 6 O.
 * The conditional texts: #12 and #14 are required when #3 is "TO", else
 * optional.
 *   0      written
 *   1..33  the first text that failed, in the order above (#2 gives 1, #1 2,
 *          #3 3, then #k gives k up to #32; #35 gives 33)
 *  34      null record or client handle; nothing else is looked at
 *  35      the write failed: the client is not connected, closed or offline,
 *          or the link broke (then the client goes offline, status 3)
 *  -1      an exception (out of memory) */
ZQ_API int ZQ_CALL SendFuturesOptionOrder(const FuturesOrderRecord *pRecord);

/* The three alterations: SendFuturesOptionAlter carries both the book number
 * #33 and the sequence number #34, SendFuturesOptionAlterBySeqno #34 alone,
 * SendFuturesOptionAlterByBookno #33 alone; the identifier a call does not
 * carry is not read. Each also reads #1, #2, #4 to #10, #21, #23, #24, #26 to
 * #32 and #35. Texts, in check order, with their maximum lengths; required (R),
 * optional (O) or conditional (C):
 *   #2 100 R, #1 100 R, #4 10 R, #5 10 R, #6 7 R, #7 3 R, #8 7 R, #9 1 O,
 *   #10 1 R, #21 8 C, #23 15 C, #24 1 O, #26 2 O, #27 250 O, #28 2750 O,
 *   #29 30 O, #30 20 O, #31 1 O, #32 2 R, then the identifiers it carries
 *   (#33 20 R, #34 20 R), then #35 6 O.
 * The conditional texts: #21 is required when #10 is "D" or "C", #23 when #10
 * is "P"; else they are optional.
 *   SendFuturesOptionAlter:          1..22 the first text that failed (#33
 *                                    gives 20, #34 21), 23 null record or
 *                                    client handle, 24 the write failed
 *   SendFuturesOptionAlterBySeqno,
 *   SendFuturesOptionAlterByBookno:  1..21 the first text that failed (its
 *                                    identifier gives 20), 22 null record or
 *                                    client handle, 23 the write failed
 * 0 written and -1 an exception (out of memory), as for
 * SendFuturesOptionOrder; a null handle is found before anything else is
 * looked at. */
ZQ_API int ZQ_CALL SendFuturesOptionAlter(const FuturesOrderRecord *pRecord);
ZQ_API int ZQ_CALL SendFuturesOptionAlterBySeqno(const FuturesOrderRecord *pRecord);
ZQ_API int ZQ_CALL SendFuturesOptionAlterByBookno(const FuturesOrderRecord *pRecord);

/* Futures pre-alteration: reads #1, #2, #4 to #8, #10, #13, #18, #21, #23,
 * #24, #26 to #34 and #36 to #38. Texts, in check order, with their maximum
 * lengths; required (R), optional (O) or conditional (C):
 *   #2 100 R, #1 100 R, #4 10 R, #5 10 R, #6 7 O, #7 3 O, #8 7 O, #10 1 R,
 *   #38 15 O, #21 8 C, #23 15 C, #24 1 O, #26 2 O, #27 250 O, #28 2750 O,
 *   #29 30 O, #30 20 O, #31 1 O, #32 2 R, #33 20 O, #34 20 O, #36 1 O,
 *   #37 15 O, #13 6 O, #18 6 O.
 * The conditional texts: #21 is required when #10 is "C" (not "D", unlike the
 * alterations), #23 when #10 is "P"; else they are optional.
 *   0      written
 *   1..25  the first text that failed, in the order above (#38 gives 9, #21
 *          10, #32 19, #18 25)
 *  26      null record or client handle; nothing else is looked at
 *  27      the write failed (as for SendFuturesOptionOrder)
 *  -1      an exception (out of memory) */
ZQ_API int ZQ_CALL SendPreAlterFutures(const FuturesOrderRecord *pRecord);

/* ---------------------------------------------------------------------------
 * Overseas stock orders
 * ------------------------------------------------------------------------- */

/* One record for both calls. Texts are numbered and checked as for the login
 * requests; each call reads only the texts it names below, and the others may
 * hold anything, null included. A text longer than its maximum is never sent
 * cut: its rule fails first. Each call writes a frame of 3697 bytes and returns
 * at once: the answer comes later to oversea_stock_reply_event_handler. The
 * records of the write reach record_event_handler on the calling thread under
 * the client's send lock: do not send on the same client from inside it.
 *
 * Conditions compare a text with blanks, tabs, line feeds, carriage returns,
 * form feeds and vertical tabs cut from both ends, exactly and with case; a
 * null text matches nothing. The texts themselves are sent as given. */
typedef struct OverseaStockOrderRecord {
    CZQClient *pClient;
    const char *apszText[25];
} OverseaStockOrderRecord;

/* Overseas stock order: reads #1 to #25. Texts, in check order, with their
 * maximum lengths; required (R), optional (O) or conditional (C):
 *   #2 100 R, #1 100 R, #3 2 C, #4 10 R, #5 10 R, #6 4 R, #7 7 R, #8 1 C,
 *   #9 2 R, #10 2 R, #11 10 R, #12 1 C, #13 15 C, #14 15 C, #15 15 C,
 *   #16 20 C, #17 20 C, #18 2 O, #19 1 O, #20 30 O, #21 20 O, #22 2750 O,
 *   #23 250 O, #24 2 R, #25 6 O.
 * The conditional texts:
 *   #3        checked only when #9 is neither null nor empty (as given, before
 *             cutting); then required when #9 is "01" or "02", else optional.
 *             #9 is judged here before its own rule: " 01" makes #3 required,
 *             then fails as #9.
 *   #8, #13, #14, #15  required when #3 is "OS".
 *   #12       required when #3 is "OS", #9 "02" and #10 "US".
 *   #16, #17  required when #3 is given but empty or only white space; a null
 *             #3 leaves them optional.
 *   0      written
 *   1..25  the first text that failed, in the order above (#2 gives 1, #1 2,
 *          #3 3, then #k gives k)
 *  26      null record or client handle; nothing else is looked at
 *  27      the write failed: the client is not connected, closed or offline,
 *          or the link broke (then the client goes offline, status 3)
 *  -1      an exception (out of memory) */
ZQ_API int ZQ_CALL SendOverseaStockOrder(const OverseaStockOrderRecord *pRecord);

/* Pre-order parameters of an overseas stock order: reads #1, #2, #4 to #7,
 * #10 and #16 to #24, at the order's places in the frame; the order's other
 * texts are not read and their places stay zero. Texts, in check order, with
 * their maximum lengths, none conditional:
 *   #2 100 R, #1 100 R, #4 10 R, #5 10 R, #6 4 R, #7 7 R, #10 2 O, #16 20 O,
 *   #17 20 O, #18 2 O, #19 1 O, #20 30 O, #21 20 O, #22 2750 O, #23 250 O,
 *   #24 2 R.
 *   0      written
 *   1..16  the first text that failed, in the order above (#2 gives 1, #10 7,
 *          #24 16)
 *  17      null record or client handle; nothing else is looked at
 *  18      the write failed (as for SendOverseaStockOrder)
 *  -1      an exception (out of memory) */
ZQ_API int ZQ_CALL SendOSPreOrderParam(const OverseaStockOrderRecord *pRecord);

/* ---------------------------------------------------------------------------
 * Overseas futures orders
 * ------------------------------------------------------------------------- */

/* One record for the three calls below: the client handle and texts #1 to
 * #45, laid out as the login records are (apszText[k] is text #k+1). Each call
 * reads only its own texts; the others may hold anything, null or over-long
 * included. A text's maximum is its field's width, so nothing is sent cut.
 * A condition on a text compares it, without its leading and trailing blanks,
 * tabs, line feeds, carriage returns, form feeds and vertical tabs, with a code,
 * case-sensitively; the text itself is sent as given. Each call writes the
 * request whole and returns at once; the answer comes later to
 * oversea_futures_reply_event_handler. The records of the write are made as
 * for the login requests (calling thread, under the send lock). */
typedef struct OverseaFuturesOrderRecord {
    CZQClient *pClient;
    const char *apszText[45];
} OverseaFuturesOrderRecord;

/* An order, type 0x09. Texts in check order, with their maximum length in
 * bytes; required unless marked (o), optional: null or empty is accepted.
 *   #2 100, #1 100, #3 2, #4 10, #5 10, #6 7, #7 3, #8 7, #9 1, #10 7, #11 1,
 *   #12 1 (o), #13 1, #14 7, #15 6, #16 8 and #17 1 (both required when #3 is
 *   "OO", else optional), #18 1, #19 7 (o), #20 6 (o), #21 8 (o), #22 1 (o),
 *   #23 1 (o), #24 1, #25 8, #26 8 (o), #29 2 (o), #30 250 (o), #31 2750 (o),
 *   #32 30 (o), #33 20 (o), #34 1 (o), #35 2, #36 15, #37 15 (o), #38 10 (o),
 *   #39 15 (o), #40 15 (o), #41 10 (o), #42 6 (o).
 * Not read: #27, #28, #43 to #45.
 *   0      written
 *   1..40  the first text that failed, in the order above (#2 gives 1, #1 2,
 *          #29 27, #42 40)
 *  41      null record or client handle; nothing else is looked at
 *  42      the write failed (as for InitializeWithPass)
 *  -1      an exception (out of memory) */
ZQ_API int ZQ_CALL SendOverseaFuturesOrder(const OverseaFuturesOrderRecord *pRecord);

/* An alteration, also type 0x09. Texts in check order, as above:
 *   #2 100, #1 100, #4 10, #5 10, #6 7, #7 3, #8 7, #9 1, #10 7 (o),
 *   #11 1 (o), #13 1 (o), #14 7 (o), #15 6 (o), #16 8 (o), #17 1 (o), #18 1 (o),
 *   #19 7 (o), #20 6 (o), #21 8 (o), #22 1 (o), #23 1 (o), #24 1 (o),
 *   #25 8 (required when #9 is "5", else optional), #26 8 (o), #27 20,
 *   #28 20 (o), #29 2 (o), #30 250 (o), #31 2750 (o), #32 30 (o), #33 20 (o),
 *   #34 1 (o), #35 2, #36 15 (required when #9 is "7", else optional),
 *   #37 15 (o), #38 10 (o), #42 6 (o).
 * Not read: #3, #12, #39 to #41, #43 to #45.
 *   0      written
 *   1..37  the first text that failed, in the order above (#27 gives 25)
 *  38      null record or client handle; nothing else is looked at
 *  39      the write failed
 *  -1      an exception (out of memory) */
ZQ_API int ZQ_CALL SendOverseaFuturesAlter(const OverseaFuturesOrderRecord *pRecord);

/* Pre-order parameters, type 0x17. Texts in check order, as above:
 *   #2 100, #1 100, #4 10, #5 10, #6 7 (o), #7 3 (o), #8 7 (o), #9 1,
 *   #10 7 (o), #14 7 (o), #15 6 (o), #16 8 (o), #17 1 (o), #18 1 (o),
 *   #25 8 (required when #9 is "5", else optional), #26 8 (o), #27 20 (o),
 *   #28 20 (o), #29 2 (o), #30 250 (o), #31 2750 (o), #32 30 (o), #33 20 (o),
 *   #34 1 (o), #35 2, #36 15 (required when #9 is "7", else optional),
 *   #37 15 (o), #38 10 (o), #39 15 (o), #40 15 (o), #41 10 (o), #43 15 (o),
 *   #44 15 (o), #45 10 (o), and last #19 7 (o) and #20 6 (o).
 * Not read: #3, #11 to #13, #21 to #24, #42.
 *   0      written
 *   1..34  the first text that failed, in the order above, up to #45
 *  35      null record or client handle; nothing else is looked at
 *  36      the write failed
 *  37      never returned
 *  38, 39  #19, #20 too long; only when every other text passed
 *  -1      an exception (out of memory) */
ZQ_API int ZQ_CALL SendOFPreOrderParam(const OverseaFuturesOrderRecord *pRecord);

/* ---------------------------------------------------------------------------
 * Overseas bond order
 * ------------------------------------------------------------------------- */

/* Overseas bond order: reads #1 to #24 but #12, which may hold anything, null
 * included. The texts, their rules and conditions and the frame are those of
 * SendOverseaStockOrder without #12 and #25, so the codes after #11 are one
 * lower; the answer comes later to oversea_bond_reply_event_handler. Texts, in
 * check order, with their maximum lengths; required (R), optional (O) or
 * conditional (C, as for SendOverseaStockOrder):
 *   #2 100 R, #1 100 R, #3 2 C, #4 10 R, #5 10 R, #6 4 R, #7 7 R, #8 1 C,
 *   #9 2 R, #10 2 R, #11 10 R, #13 15 C, #14 15 C, #15 15 C, #16 20 C,
 *   #17 20 C, #18 2 O, #19 1 O, #20 30 O, #21 20 O, #22 2750 O, #23 250 O,
 *   #24 2 R.
 *   0      written
 *   1..23  the first text that failed, in the order above (#2 gives 1, #1 2,
 *          #3 to #11 give 3 to 11, #13 12, #24 23)
 *  24      null record or client handle; nothing else is looked at
 *  25      the write failed (as for SendOverseaStockOrder)
 *  -1      an exception (out of memory) */
typedef struct OverseaBondOrderRecord {
    CZQClient *pClient;
    const char *apszText[24];
} OverseaBondOrderRecord;

ZQ_API int ZQ_CALL SendOverseaBondOrder(const OverseaBondOrderRecord *pRecord);

/* ---------------------------------------------------------------------------
 * Split order
 * ------------------------------------------------------------------------- */

/* The client handle and texts #1 to #31, laid out as the login records are.
 * The call reads all 31; a text's maximum is its field's width. It writes the
 * request whole and returns at once; the answer comes later to
 * split_reply_event_handler. Records of the write as for the login requests. */
typedef struct SplitOrderRecord {
    CZQClient *pClient;
    const char *apszText[31];
} SplitOrderRecord;

/* A split order, type 0x50. Texts in check order, with their maximum length in
 * bytes; required unless marked (o), optional: null or empty is accepted.
 *   #2 100, #1 100, #3 1, #4 10, #5 10, #6 7, #7 3 (o), #8 7, #9 7 (o), #10 1,
 *   #11 3, #12 6, #13 1, #14 1, #15 1, #16 1, #17 1, #18 8, #19 8, #20 15,
 *   #21 6 (o), #22 2, #23 15, #24 2 (o), #25 250 (o), #26 2750 (o), #27 30 (o),
 *   #28 20 (o), #29 1 (o), #30 20 (o), #31 20 (o).
 * Its codes run differently from the other requests':
 *   0      written
 *   1..31  the first text that failed, in the order above (#2 gives 1, #1 2)
 *  32      never returned
 *  33      null record or client handle; nothing else is looked at
 *  34      the write failed (as for InitializeWithPass)
 *  -1      an exception (out of memory) */
ZQ_API int ZQ_CALL SendSplitOrder(const SplitOrderRecord *pRecord);

/* ---------------------------------------------------------------------------
 * Network probe
 * ------------------------------------------------------------------------- */

/* The report of DetectNetwork: called once, on the thread that called
 * DetectNetwork, before it returns, with no lock held; the text is valid only
 * during the call. */
typedef void(ZQ_CALL *ZQNetworkReportHandler)(const char *pszReport);

/* Probes servers with one plain TCP connect each (no TLS, no client needed, no
 * InitialGlobal needed). pszList holds "host:port" entries separated by ";";
 * a host listed twice is probed once, with its first port. The report reads
 * "LibVer=1.0.7, " and one outcome per host, each ending with ";", in no fixed
 * order; for a list without a single "host:port" it reads "LibVer=1.0.7, Wrong
 * format. Param: " and the text after the list's last ";".
 *   0  the list named at least one host, whatever the probes found
 *  -1  the list (or a null pszList) holds no "host:port"; the report still
 *      goes to pfnReport. Also -1, with no report, when memory runs out.
 * pfnReport may be null. The call blocks as long as the name lookups and the
 * connects take; a connect that gets no answer gives up after about 21 s (on
 * Windows the system's connect time-out, on Linux the library's bound), with
 * the outcome "Socket connect error: -1, 10060, ...". Calls on several threads
 * at once are fine. A name lookup
 * starts Windows Sockets itself (counted and never cleaned up, as each probe's
 * start is), so host names resolve before InitialGlobal too. */
ZQ_API int ZQ_CALL DetectNetwork(ZQNetworkReportHandler pfnReport, const char *pszList);

#ifdef __cplusplus
}
#endif

#endif /* ZQPROXYLIB_H */
