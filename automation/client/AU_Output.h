#pragma once

#include "automation/client/TessalyPorts.h"
#include "automation/client/UT_DllWrapper.h"
#include "automation/framing/AU_NetworkParser.h"
#include "automation/network/UT_NetworkManager.h"
#include "automation/packet/AU_PacketReader.h"
#include "automation/packet/AU_PacketWriter.h"
#include "System/Event.h"
#include "TessalyHost/TessalyHost.h"
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>

/// The automation library's one output object (Instance) and the link to the media server it
/// keeps: TCP to the server's port 6211 (at once, or retried by a background thread), UDP to its
/// port 6212 after a handshake, or passive mode, in which command bodies go to the host program's
/// entry in-process. Every command goes through SendPacket, which sets the last error
/// (AutoGetLastError): 0 on success, 1 when the link is down or no answer came, and the codes of
/// the initialisers. Each command encoder builds its body with an AU_PacketWriter, sends it, and
/// when it waits reads the answer with CheckAnswer and an AnswerReader.
///
/// Thread rule: one command or initialisation at a time (callers hold one lock around every
/// call); the background connection and the network thread touch only the atomic link flags,
/// the last error and the connection id.
class AU_Output : public UT_NetworkManager {
public:
    /// The library's own revision, made from this text at construction.
    static constexpr const char* kRevisionText = "6030482";

    /// How long the link waits. The defaults are the protocol's; tests shorten them.
    struct Waits {
        std::chrono::milliseconds answer{2000};           // for the answer to an awaited command
        std::chrono::milliseconds flush{1000};            // for a command without answer to go out
        std::chrono::milliseconds connect{1000};          // for a TCP connect
        std::chrono::milliseconds handshake{2000};        // for the UDP handshake's answer
        std::chrono::milliseconds backgroundRetry{1000};  // between the background connects
    };

    /// The process-wide object, made on first use (concurrent first calls make it once) and
    /// destroyed when the library is unloaded or the process ends.
    static AU_Output& Instance();

    /// Ports from the environment, the process-wide adapter table.
    AU_Output();
    /// The given ports and adapter table (null: the process-wide one).
    explicit AU_Output(TessalyPorts ports, UT_NetworkHardwareAnalyzer* analyzer = nullptr);
    ~AU_Output() override;

    int32_t LastError() const { return m_lastError.load(); }
    void SetLastError(int32_t error) { m_lastError.store(error); }
    int32_t Revision() const { return m_revision; }
    uint32_t ConnectionId() const { return m_connectionId.load(); }
    const TessalyPorts& Ports() const { return m_ports; }
    Waits GetWaits() const;
    void SetWaits(const Waits& waits);

    /// True (last error 0) in passive mode, with a TCP link, or in UDP mode once the server
    /// answered the handshake; else false with last error 1.
    bool IsConnected();
    bool IsPassive() const { return m_passive.load() != 0; }
    bool IsUdpMode() const { return m_udpMode.load(); }
    bool IsBackgroundRunning() const { return m_backgroundRunning.load(); }

    /// Sends the writer's body (taking it over) on the link. In passive mode it goes to the
    /// host's entry and the answer is what the host stored: true. Without `wait`: true once the
    /// packet is written, or after the flush wait. With `wait`: true once the answer came (it
    /// replaces the stored one), else false with last error 1. The answer awaited is the one of
    /// `awaitedCode` (or -1); kSentCode: of the command's own code.
    static constexpr int32_t kSentCode = INT32_MIN;
    bool SendPacket(AU_PacketWriter& writer, bool wait, int32_t awaitedCode = kSentCode);
    /// A body of the command code alone.
    bool SendCode(int16_t code, bool wait);
    /// The code and an int32, awaited.
    bool RequestWithId(int32_t value, int16_t code);
    /// A reader over the stored answer (which stays the object's).
    AU_PacketReader AnswerReader() const;
    /// Reads the answer's code: true when it is `code`; -1 makes the int32 behind it the last
    /// error, any other code error 7; false then.
    bool CheckAnswer(int16_t code, AU_PacketReader& reader);
    const uint8_t* Answer() const { return m_answer; }
    uint32_t AnswerLength() const { return m_answerLength; }

    /// TCP to `address` (dotted IPv4): at once, or with `inBackground` by the background
    /// connection unless a link was made before and is lost (then at once first).
    bool InitializeTcp(const char* address, int32_t domain, bool inBackground);
    /// UDP to `address` (dotted IPv4) with the handshake: true when it was answered in time.
    bool InitializeUdp(const char* address, int32_t domain);
    bool StartBackgroundConnection();
    bool StopBackgroundConnection();
    /// Stops the background connection and the network, clears the link flags, the domain and
    /// the address. Passive mode stays.
    void UnInitialize() override;
    /// Loads the host program (its entry "DvoHostInvokeAutomation") to switch passive mode on,
    /// unloads it to switch off.
    void SetPassiveMode(bool on);
    /// Asks the server which domain this link is in: the request goes out in the wildcard domain,
    /// and the first connection takes an answer of any domain, for this exchange only. 0 with
    /// error 1 unconnected; -1 without a connection (passive mode), or when no answer or another
    /// came.
    int32_t DomainOfConnection();
    /// Makes the adapter of `name` the one every later socket binds to; always true.
    bool SetPreferredAdapterName(const char* name);

protected:
    void RemoveConnectionAt(size_t index, bool notice) override;
    void OnDatagram(const uint8_t* data, size_t count, const sockaddr_in& from) override;

private:
    bool LinkUp() const;
    /// On the network thread, by a job: the domain the first connection takes answers of;
    /// `done` (when given) learns whether there was one.
    void SetFirstConnectionDomain(int32_t domain, std::shared_ptr<std::promise<bool>> done);
    bool BackgroundConnectionLoop();
    void FreeAnswer();
    std::string Address() const;

    const TessalyPorts m_ports;
    std::atomic<int32_t> m_lastError{0};
    std::atomic<uint32_t> m_connectionId{0};
    std::atomic<int> m_backgroundConnected{0};
    std::atomic<int> m_tcpConnected{0};
    std::atomic<int> m_udpAcknowledged{0};
    std::atomic<int> m_passive{0};
    std::atomic<bool> m_udpMode{false};
    std::atomic<bool> m_connecting{false};
    std::atomic<bool> m_backgroundRunning{false};
    std::atomic<uint32_t> m_udpServer{0};  // network order

    unsigned char* m_answer = nullptr;  // std::malloc'ed, by this object or by the host
    uint32_t m_answerLength = 0;
    AU_NetworkParser m_headerParser;

    mutable std::mutex m_addressMutex;  // guards m_address
    std::string m_address;
    std::unique_ptr<UT_Thread> m_backgroundThread;
    Halvane::Event m_backgroundStop;
    Halvane::Event m_handshake;

    UT_DllWrapper m_host;
    Halvane::TessalyHost::DvoHostInvokeAutomationFn m_hostEntry = nullptr;
    int32_t m_revision = 0;

    std::atomic<long long> m_answerWaitMs{2000};
    std::atomic<long long> m_flushWaitMs{1000};
    std::atomic<long long> m_connectWaitMs{1000};
    std::atomic<long long> m_handshakeWaitMs{2000};
    std::atomic<long long> m_backgroundRetryMs{1000};
};
