/*
 * Keeps one link to the media server and passes command bodies over it: by TCP, by UDP, or
 * in-process to a loaded host module. An initialiser attaches a connection and sets the link
 * flags; SendPacket then frames a body, hands it to the network base class and stores the answer,
 * which callers read through AnswerReader and CheckAnswer. The background loop and the network
 * callbacks change the link from other threads, so the flags, the last error and the connection id
 * are atomic and the address has a mutex. Teardown ends the background thread before the network,
 * because that thread can start the network again.
 */
#include "automation/client/AU_Output.h"

#include "automation/network/UT_NetworkHardwareAnalyzer.h"
#include "automation/threads/GN_Functor.h"
#include "automation/packet/WireNumbers.h"
#include "System/DebugOutput.h"
#include <arpa/inet.h>
#include <sys/socket.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <future>

using namespace std::chrono;

namespace {

// Error codes of the link (AutoGetLastError).
constexpr int32_t kNoError = 0;
constexpr int32_t kNotConnected = 1;
constexpr int32_t kResolveFailed = 3;
constexpr int32_t kEventsUnreadable = 4;
constexpr int32_t kUnexpectedAnswer = 7;
constexpr int32_t kNoSocket = 8;
constexpr int32_t kNoAddress = 12;
constexpr int32_t kAlreadyInitialised = 17;
constexpr int32_t kNegativeDomain = 20;
constexpr int32_t kNoHandshake = 31;

// Code of the request and also the code its answer must begin with.
constexpr int16_t kDomainRequest = 384;

// Kinds written into the packet header by writeHeader and read back by peekFlag. This side sends
// 0, 1 and 2; OnDatagram acts on 3 and 1 and drops other kinds.
constexpr uint8_t kTcpCommand = 0;
constexpr uint8_t kUdpCommand = 1;
constexpr uint8_t kHandshakeRequest = 2;
constexpr uint8_t kHandshakeAnswer = 3;

// std::from_chars leaves the value untouched when it fails, so a text without leading digits, or
// one too large for int32, gives 0.
int32_t revisionOf(const char* text) {
    int32_t value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

}  // namespace

AU_Output& AU_Output::Instance() {
    static AU_Output output;
    return output;
}

AU_Output::AU_Output() : AU_Output(TessalyPorts::fromEnvironment()) {}

AU_Output::AU_Output(TessalyPorts ports, UT_NetworkHardwareAnalyzer* analyzer) : m_ports(ports) {
    // Comes before GatherInfos, which has to fill the table chosen here.
    SetHardwareAnalyzer(analyzer);
    SetParserPrototype(std::make_unique<AU_NetworkParser>());
    // The adapter table and the selected address exist before the first connect.
    HardwareAnalyzer().GatherInfos();
    m_revision = revisionOf(kRevisionText);
}

AU_Output::~AU_Output() {
    // The loop calls Initialize when it finds the network stopped, so it has to end before the
    // network is taken down.
    StopBackgroundConnection();
    // The network thread calls this object's overrides: it ends before any member goes.
    UT_NetworkManager::UnInitialize();
    FreeAnswer();
    if (m_passive.load() && m_host.IsLoaded())
        m_host.Free();
}

AU_Output::Waits AU_Output::GetWaits() const {
    Waits waits;
    waits.answer = milliseconds(m_answerWaitMs.load());
    waits.flush = milliseconds(m_flushWaitMs.load());
    waits.connect = milliseconds(m_connectWaitMs.load());
    waits.handshake = milliseconds(m_handshakeWaitMs.load());
    waits.backgroundRetry = milliseconds(m_backgroundRetryMs.load());
    return waits;
}

// A wait reads its length when it begins, so a new value counts from the next wait on and does not
// shorten one already running.
void AU_Output::SetWaits(const Waits& waits) {
    m_answerWaitMs.store(waits.answer.count());
    m_flushWaitMs.store(waits.flush.count());
    m_connectWaitMs.store(waits.connect.count());
    m_handshakeWaitMs.store(waits.handshake.count());
    m_backgroundRetryMs.store(waits.backgroundRetry.count());
}

// UDP mode alone is not a link: InitializeUdp sets it even when the handshake went unanswered, and
// the acknowledgement from OnDatagram completes it. Leaves the last error alone, so the background
// loop can ask without disturbing the caller's.
bool AU_Output::LinkUp() const {
    return m_passive.load() != 0 || m_tcpConnected.load() != 0 || (m_udpMode.load() && m_udpAcknowledged.load() != 0);
}

// Overwrites the last error either way, so a caller with a code of its own must set it after this
// call, as the initialisers do.
bool AU_Output::IsConnected() {
    SetLastError(kNoError);
    if (LinkUp())
        return true;
    SetLastError(kNotConnected);
    return false;
}

// Returns a copy made under the lock, so the background thread can go on using it while the
// address is replaced or cleared.
std::string AU_Output::Address() const {
    std::lock_guard<std::mutex> lock(m_addressMutex);
    return m_address;
}

// Resets pointer and length together, so a repeated call does nothing and no reader is built over
// freed memory.
void AU_Output::FreeAnswer() {
    std::free(m_answer);
    m_answer = nullptr;
    m_answerLength = 0;
}

AU_PacketReader AU_Output::AnswerReader() const {
    return AU_PacketReader(m_answer, static_cast<int32_t>(m_answerLength), false);
}

// Takes the code off the reader, which then stands at the payload. For code 384, an answer
// starting with 384 gives true and leaves the domain to be read next; one starting with -1 and
// then 5 gives false and last error 5.
bool AU_Output::CheckAnswer(int16_t code, AU_PacketReader& reader) {
    const int16_t answered = reader.readInt16();
    if (answered == code)
        return true;
    if (answered == -1)
        SetLastError(reader.readInt32());
    else
        SetLastError(kUnexpectedAnswer);
    return false;
}

bool AU_Output::SendPacket(AU_PacketWriter& writer, bool wait, int32_t awaitedCode) {
    // Also resets the last error to 0, which is what remains after a successful send.
    if (!IsConnected())
        return false;
    AU_PacketBody body = writer.detach();
    // The host gets the bare body without a header. The old answer is freed first, because the
    // entry receives the addresses of m_answer and m_answerLength and may overwrite the pointer.
    if (m_passive.load()) {
        FreeAnswer();
        if (m_host.IsLoaded() && m_hostEntry)
            m_hostEntry(body.data(), body.length, &m_answer, &m_answerLength);
        return true;
    }
    const uint32_t id = ConnectionId();
    // The code by which the answer is recognised: the one the caller names, or the first two bytes
    // of the body. A body shorter than two bytes has no code and counts as 0.
    const auto code = static_cast<int16_t>(awaitedCode != kSentCode ? awaitedCode
                                           : body.length >= 2       ? TessalyAutomation::Wire::getUint16(body.data())
                                                                    : 0);
    const std::vector<uint8_t> header =
        m_headerParser.writeHeader(id, Domain(), body.length, m_udpMode.load() ? kUdpCommand : kTcpCommand);
    std::unique_ptr<UT_NetworkStreamData> data;
    // The subtraction below cannot wrap, since the header is known to fit. With an offset of 32
    // and a header of 20 bytes, start is 12 and the header ends exactly where the body begins.
    if (body.bytes && header.size() <= body.offset) {
        // The header goes into the room in front of the body: the packet is the writer's buffer.
        const size_t start = body.offset - header.size();
        std::memcpy(body.bytes.get() + start, header.data(), header.size());
        data = std::make_unique<UT_NetworkStreamData>(std::move(body.bytes), start, header.size() + body.length);
    } else {
        // Without enough room in front, header and body are copied into a new buffer; an empty
        // body leaves the header alone as the packet.
        std::vector<uint8_t> joined(header);
        if (body.bytes)
            joined.insert(joined.end(), body.data(), body.data() + body.length);
        data = std::make_unique<UT_NetworkStreamData>(std::move(joined));
    }
    if (!wait) {
        Send(id, std::move(data), true, milliseconds(m_flushWaitMs.load()));
        return true;
    }
    UT_NetworkPacket answer;
    // A failure returns before FreeAnswer, so the previously stored answer is still there; callers
    // must go by the result and not by the presence of an answer.
    if (!SendAndWait(id, std::move(data), answer, milliseconds(m_answerWaitMs.load()), code)) {
        SetLastError(kNotConnected);
        return false;
    }
    const std::vector<uint8_t>& received = answer.body();
    // The buffer comes from malloc because FreeAnswer releases it with std::free, the same way as
    // one stored by the host. At least one byte is asked for, since malloc(0) may return null and
    // an empty answer would then look like a failed allocation.
    auto* copy = static_cast<unsigned char*>(std::malloc(received.empty() ? 1 : received.size()));
    if (!copy) {
        SetLastError(kNotConnected);
        return false;
    }
    std::memcpy(copy, received.data(), received.size());
    FreeAnswer();
    m_answer = copy;
    m_answerLength = static_cast<uint32_t>(received.size());
    return true;
}

bool AU_Output::SendCode(int16_t code, bool wait) {
    AU_PacketWriter writer;
    writer.writeInt16(code);
    return SendPacket(writer, wait);
}

bool AU_Output::RequestWithId(int32_t value, int16_t code) {
    if (!IsConnected())
        return false;
    AU_PacketWriter writer;
    writer.writeInt16(code);
    writer.writeInt32(value);
    return SendPacket(writer, true);
}

// Connects directly or leaves it to the background thread. When the thread is started, true means
// that it runs, not that the link is up; the caller learns that from IsConnected.
bool AU_Output::InitializeTcp(const char* address, int32_t domain, bool inBackground) {
    if (!address)
        return false;
    if (domain < 0) {
        SetLastError(kNegativeDomain);
        return false;
    }
    if (IsConnected()) {
        SetLastError(kAlreadyInitialised);
        return false;
    }
    SetLastError(kNotConnected);
    // IsConnected does not see an attempt still in progress, so a running background loop or a
    // direct connect is refused separately.
    if (m_backgroundRunning.load() || m_connecting.load()) {
        SetLastError(kAlreadyInitialised);
        return false;
    }
    SetDomain(domain);
    {
        // Locked because the background loop reads the address for each of its connects.
        std::lock_guard<std::mutex> lock(m_addressMutex);
        m_address = address;
    }
    SetLastError(kNoError);
    // m_backgroundConnected stays 1 when an established link drops, as RemoveConnectionAt clears
    // only m_tcpConnected. A reconnect therefore tries directly first, and turns to the thread if
    // that fails.
    if (inBackground && m_backgroundConnected.load() == 0)
        return StartBackgroundConnection();

    Initialize();
    m_connecting.store(true);
    uint32_t id = 0;
    int failure = NoFailure;
    const bool connected =
        EstablishConnection(nullptr, address, m_ports.tcp, id, failure, false, milliseconds(m_connectWaitMs.load()));
    if (connected) {
        // The id is stored before the flags, so a thread that sees the link up also finds the id
        // belonging to it.
        m_connectionId.store(id);
        m_backgroundConnected.store(1);
        m_tcpConnected.store(1);
    } else {
        UT_NetworkManager::UnInitialize();
        m_backgroundConnected.store(0);
        // No connection and no reason given counts as a missing socket.
        if (failure == NoFailure)
            SetLastError(kNoSocket);
        else if (failure == ResolveFailed)
            SetLastError(kResolveFailed);
        else if (failure == EventsUnreadable)
            SetLastError(kEventsUnreadable);
        // Refused or not connected in time: the error stays 0.
    }
    m_connecting.store(false);
    // The direct attempt stopped the network again; the loop starts it anew. From here on the loop
    // sets the last error to 1 while the link is down.
    if (!connected && inBackground)
        return StartBackgroundConnection();
    return connected;
}

// Starts the retry thread for the stored address. Refused while the thread runs, in UDP mode, with
// a TCP link up, or before InitializeTcp has stored an address.
bool AU_Output::StartBackgroundConnection() {
    if (m_backgroundRunning.load() || m_udpMode.load() || m_tcpConnected.load() || Address().empty())
        return false;
    // An event still set from an earlier stop would cut short the pause between connects. The
    // running flag is raised before the thread starts, because the loop tests it first and would
    // otherwise end at once.
    m_backgroundStop.reset();
    m_backgroundRunning.store(true);
    m_backgroundThread = std::make_unique<UT_Thread>();
    const GN_PredicateConc0<AU_Output> body(this, &AU_Output::BackgroundConnectionLoop);
    m_backgroundThread->Start(&body, "AU_Output background connection");
    return true;
}

// False means that there was no thread to stop, which makes the call harmless from the destructor
// and UnInitialize.
bool AU_Output::StopBackgroundConnection() {
    if (!m_backgroundRunning.load())
        return false;
    // The flag falls before the event is set. In the other order the loop could wake, still read
    // true and begin another connect.
    m_backgroundRunning.store(false);
    m_backgroundStop.set();
    m_backgroundThread->Stop();
    m_backgroundThread.reset();
    return true;
}

// Each round connects if the link is down and then pauses. It keeps running after a success, so a
// link lost later is made again: with the default pause of 1000 ms, the next attempt starts about
// a second later at most.
bool AU_Output::BackgroundConnectionLoop() {
    while (m_backgroundRunning.load()) {
        // The last error is the caller's while the link is up: commands may run meanwhile.
        if (!LinkUp()) {
            SetLastError(kNotConnected);
            // A failed round stops the network, so the next one has to start it again.
            if (!IsRunning())
                Initialize();
            uint32_t id = 0;
            int failure = NoFailure;
            if (EstablishConnection(nullptr, Address(), m_ports.tcp, id, failure, false,
                                    milliseconds(m_connectWaitMs.load()))) {
                m_connectionId.store(id);
                m_backgroundConnected.store(1);
                m_tcpConnected.store(1);
            } else {
                UT_NetworkManager::UnInitialize();
                m_backgroundConnected.store(0);
            }
        }
        // The pause ends early when the owner stops the loop.
        m_backgroundStop.waitFor(milliseconds(m_backgroundRetryMs.load()));
    }
    return true;
}

bool AU_Output::InitializeUdp(const char* address, int32_t domain) {
    if (m_backgroundRunning.load()) {
        SetLastError(kAlreadyInitialised);
        return false;
    }
    in_addr server{};
    // Only a dotted address: anything else (a broadcast among them) is refused like none.
    if (!address || ::inet_pton(AF_INET, address, &server) != 1 || server.s_addr == INADDR_BROADCAST ||
        server.s_addr == INADDR_ANY) {
        SetLastError(kNoAddress);
        return false;
    }
    if (IsConnected()) {
        SetLastError(kAlreadyInitialised);
        return false;
    }
    SetLastError(kNotConnected);
    // Clears an answer left from an earlier handshake, which would end the wait below before the
    // server has replied.
    m_handshake.reset();
    SetDomain(domain);
    Initialize();
    // The listening socket must exist before the handshake is built, because its port is the
    // handshake's body.
    if (!IsListening() && !InitListen(0, SOCK_DGRAM)) {
        SetLastError(kNoSocket);
        return false;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = server;
    peer.sin_port = htons(m_ports.udp);
    // Set, like the attached connection, before the handshake goes out: OnDatagram drops datagrams
    // from an unknown server and matches the answer against the attached connections, so a quick
    // reply would otherwise be lost.
    m_udpServer.store(server.s_addr);
    const int sender = DatagramSendSocket();
    const uint32_t id = AttachSocket(nullptr, sender, peer, false);
    m_connectionId.store(id);
    // The length 4 announces the port number appended below.
    std::vector<uint8_t> handshake = m_headerParser.writeHeader(id, domain, 4, kHandshakeRequest);
    uint8_t port[4];
    TessalyAutomation::Wire::putUint32(port, ListeningPort());
    handshake.insert(handshake.end(), port, port + 4);
    ::sendto(sender, handshake.data(), handshake.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&peer),
             sizeof peer);
    const bool answered = m_handshake.waitFor(milliseconds(m_handshakeWaitMs.load()));
    // Set even without an answer. If the answer arrives after the wait, OnDatagram still records
    // the acknowledgement and LinkUp turns true, although this call has returned false.
    m_udpMode.store(true);
    if (answered) {
        SetLastError(kNoError);
        return true;
    }
    SetLastError(kNoHandshake);
    return false;
}

// Clearing m_backgroundConnected makes the next InitializeTcp with inBackground go straight to the
// thread, as on first use. Clearing m_udpServer makes OnDatagram ignore whatever still arrives.
void AU_Output::UnInitialize() {
    StopBackgroundConnection();
    UT_NetworkManager::UnInitialize();
    m_tcpConnected.store(0);
    m_udpMode.store(false);
    m_backgroundConnected.store(0);
    m_udpAcknowledged.store(0);
    m_udpServer.store(0);
    SetDomain(0);
    std::lock_guard<std::mutex> lock(m_addressMutex);
    m_address.clear();
}

// Marks the TCP link as down, which the background loop notices in its next round.
// m_backgroundConnected keeps its value as the sign that a link once existed.
void AU_Output::RemoveConnectionAt(size_t index, bool notice) {
    UT_NetworkManager::RemoveConnectionAt(index, notice);
    m_tcpConnected.store(0);
}

void AU_Output::OnDatagram(const uint8_t* data, size_t count, const sockaddr_in& from) {
    // The server answers from a port of its choice: its address alone tells its datagrams.
    const uint32_t server = m_udpServer.load();
    if (server == 0 || from.sin_addr.s_addr != server)
        return;
    const int kind = AU_NetworkParser::peekFlag(data, count);
    const uint32_t id = AU_NetworkParser::peekConnectionId(data, count);
    if (kind == kHandshakeAnswer) {
        for (auto& connection : Connections()) {
            // Only the low 16 bits have to agree, and the connection then takes the whole id from
            // the answer. A connection with id 0x00000007 matches an answer with 0x00120007 and is
            // 0x00120007 from then on.
            if ((connection->Id() & 0xFFFF) != (id & 0xFFFF))
                continue;
            connection->SetId(id);
            m_connectionId.store(id);
            m_udpAcknowledged.store(1);
            // Set last, so that InitializeUdp wakes with the new id and the acknowledgement
            // already in place.
            m_handshake.set();
        }
        return;
    }
    if (kind == kUdpCommand) {
        for (auto& connection : Connections()) {
            // Command packets need the full id, so they find their connection only after the
            // handshake has given it the server's id.
            if (connection->Id() == id) {
                // A datagram is a whole packet: what an earlier one left unfinished (a header that
                // announced more than came) is dropped, lest it swallow this one as its body.
                if (connection->Parser())
                    connection->SetParser(connection->Parser()->createParser());
                connection->ProcessBytes(data, count);
                return;
            }
        }
    }
}

// Switching to the state already held does nothing. Each failure on the way in puts the flag back
// to 0, so IsPassive tells the caller whether the switch worked.
void AU_Output::SetPassiveMode(bool on) {
    if ((m_passive.load() != 0) == on)
        return;
    m_passive.store(on ? 1 : 0);
    if (on) {
        if (!m_host.IsLoaded()) {
            const std::string path = Halvane::TessalyHost::tessalyHostModulePath();
            const size_t slash = path.rfind('/');
            // Splits the path for Load, which joins it again with a slash: "/opt/a/host" becomes
            // "/opt/a" and "host", while a bare "host" gets the directory ".".
            const std::string directory = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
            const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
            if (!m_host.Load(directory, file, true)) {
                Halvane::outputDebugString(
                    "AU_Output::SetPassiveMode: tessaly.exe could not be loaded. Passive mode disabled\r\n");
                m_passive.store(0);
                return;
            }
        }
        m_hostEntry = reinterpret_cast<Halvane::TessalyHost::DvoHostInvokeAutomationFn>(
            m_host.GetSymbol(Halvane::TessalyHost::kInvokeAutomationEntry));
        if (!m_hostEntry) {
            Halvane::outputDebugString(
                "AU_Output::SetPassiveMode: Invoke Automation function could not be found. Passive mode disabled.\r\n");
            // Unloaded again, so a later attempt starts with a fresh load.
            m_host.Free();
            m_passive.store(0);
        }
        return;
    }
    if (m_host.IsLoaded()) {
        m_host.Free();
        FreeAnswer();
    }
    // The entry lies in the module just released and must not be called any more.
    m_hostEntry = nullptr;
}

// Widens the domain here and on the first connection, makes the exchange, then restores both, also
// when no connection was found or no answer came.
int32_t AU_Output::DomainOfConnection() {
    if (!IsConnected())
        return 0;
    if (m_passive.load() || !IsRunning())
        return -1;  // no connection: the host program answers in-process
    // The jobs run in the order posted: after the connection's own addition, before the
    // request's write, and after its answer.
    const int32_t domain = Domain();
    SetDomain(AU_NetworkParser::kWildcardDomain);
    // Shared with the job, so the promise still exists if the job runs after the wait below has
    // given up.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> found = done->get_future();
    PostJob(makeJob(this, &AU_Output::SetFirstConnectionDomain, AU_NetworkParser::kWildcardDomain, done));
    bool hasConnection = false;
    if (found.wait_for(milliseconds(m_answerWaitMs.load())) == std::future_status::ready) {
        try {
            hasConnection = found.get();
        } catch (const std::future_error&) {
            // The network stopped before the job ran.
        }
    }
    int32_t result = -1;
    if (hasConnection) {
        AU_PacketWriter writer;
        writer.writeInt16(kDomainRequest);
        if (SendPacket(writer, true)) {
            AU_PacketReader reader = AnswerReader();
            if (CheckAnswer(kDomainRequest, reader))
                result = reader.readInt32();
        }
    }
    SetDomain(domain);
    // Nobody waits for this one, hence the null promise.
    PostJob(makeJob(this, &AU_Output::SetFirstConnectionDomain, domain, std::shared_ptr<std::promise<bool>>()));
    return result;
}

// Runs as a posted job because the connection list is worked on by the network thread; the promise
// carries the finding back to the waiting caller.
void AU_Output::SetFirstConnectionDomain(int32_t domain, std::shared_ptr<std::promise<bool>> done) {
    const bool found = !Connections().empty();
    if (found)
        Connections().front()->SetDomain(domain);
    if (done)
        done->set_value(found);
}

bool AU_Output::SetPreferredAdapterName(const char* name) {
    // A std::string cannot be built from a null pointer, so null is passed on as an empty name.
    HardwareAnalyzer().SetPreferredName(name ? name : "");
    return true;
}
