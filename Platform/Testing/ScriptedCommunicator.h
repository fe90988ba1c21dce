#pragma once

#include "Testing/Export.h"
#include "Communicator/Communicator.h"
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

/// An in-memory duplex link for protocol tests. Each read takes the next scripted step: a
/// chunk of server bytes (as much of it as fits; the rest stays for the next read), a silent
/// read (-1) or an exception. With the script used up, reads are silent. A responder, when
/// set, turns each write into server bytes appended to the script.
///
/// It keeps a virtual clock: a silent read moves it by the read's time-out and returns at
/// once, so a 10000 ms wait costs no real time. The clock starts at 0.
///
/// Threads: any thread may use it; each operation holds the communicator's exchange lock.
class PLATFORMTESTING_EXPORT ScriptedCommunicator : public Communicator {
public:
    /// Request bytes (one write, NUL included) to the server's answer (empty for none).
    using Responder = std::function<std::string(const std::string& request)>;

    explicit ScriptedCommunicator(std::wstring location = L"scripted");
    ~ScriptedCommunicator() override;

    std::wstring getType() const override;
    std::wstring getLocationDes() const override;

    /// Server bytes handed out by the next reads.
    void addBytes(const std::string& bytes);
    /// `count` reads that return -1 after their time-out.
    void addSilence(int count = 1);
    /// A read that throws DeviceNotConnectedException (the link is then down until the next
    /// connect, as after a real loss).
    void addNotConnected(const std::wstring& message = L"Connection closed by peer");
    /// A read that throws DeviceTimedOutException.
    void addTimedOut(const std::wstring& message = L"Read timed out");
    /// A read that throws whatever `thrower` throws.
    void addThrow(std::function<void()> thrower);
    /// The next write throws DeviceNotConnectedException, or what `thrower` throws.
    void failNextWrite(std::function<void()> thrower = {});
    /// The next connect throws DeviceNotConnectedException.
    void failNextConnect(const std::wstring& message = L"Connection refused");
    void setResponder(Responder responder);

    /// Every write, in order.
    std::vector<std::string> writes() const;
    /// All writes joined.
    std::string written() const;
    /// Forgets the writes recorded so far.
    void clearWrites();
    /// Read calls so far, and the time-out each asked for.
    std::vector<int> readTimeouts() const;
    /// Steps not yet read.
    std::size_t pendingSteps() const;

    /// The virtual clock in milliseconds.
    std::int64_t nowMs() const;
    void advanceMs(std::int64_t ms);

protected:
    int readInternal(char* buffer, int max, int timeoutMs) override;
    void writeInternal(const char* data, int length) override;
    void connectInternal() override;
    void disconnectInternal() override;
    void toXmlInternal(std::wostream& out, int indent) const override;

private:
    struct Step {
        enum Kind { Bytes, Silence, Throw } kind = Bytes;
        std::string bytes;
        std::size_t offset = 0;  // bytes already handed out
        std::function<void()> thrower;
    };

    const std::wstring m_location;
    mutable std::mutex m_mutex;  // guards everything below
    std::deque<Step> m_steps;
    std::vector<std::string> m_writes;
    std::vector<int> m_readTimeouts;
    Responder m_responder;
    std::function<void()> m_writeFailure;
    std::wstring m_connectFailure;
    std::atomic<std::int64_t> m_nowMs{0};  // read without the lock
};
