#pragma once

#include "FakeJsonRpcProjector.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "DeviceManager/Jaydev/ProcessClock.h"
#include <json/json.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Communicator;

namespace OmbrinFeatureTest {

/// Parses compact JSON (test input).
Json::Value json(const std::string& text);

/// One request as the projector received it.
struct Sent {
    std::string method;
    Json::Value params;  // null when the request had none
};

/// A fake projector on 127.0.0.1 (a port the system chose) and a real interpreter over an
/// Ethernet communicator to it, as a device's interfaces share one.
class Wire {
public:
    Wire();
    ~Wire();
    PlyraTest::FakeJsonRpcProjector& fake() { return m_fake; }
    PlyraTest::FakeJsonRpcProjector* operator->() { return &m_fake; }
    const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter() const { return m_interpreter; }

    /// Forgets the requests so far (sent() then starts after them).
    void mark();
    /// The requests since the last mark, in order.
    std::vector<Sent> sent() const;
    /// The same once at least `count` of them arrived (the projector may read a request after
    /// the exchange gave up on it); fewer after 5 s.
    std::vector<Sent> sentAtLeast(std::size_t count);
    /// Reads from the connection on this thread until `condition` holds; false after 10 s.
    bool pumpUntil(const std::function<bool()>& condition);

private:
    PlyraTest::FakeJsonRpcProjector m_fake;
    std::unique_ptr<Communicator> m_communicator;
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    std::size_t m_mark = 0;
};

/// Reads from an interpreter on a thread of its own, as a device's polling thread does, until
/// it is destroyed.
class Pump {
public:
    explicit Pump(Jaydev::JsonInterpreter& interpreter);
    ~Pump();
    Pump(const Pump&) = delete;
    Pump& operator=(const Pump&) = delete;
    /// Polling steps made so far.
    long steps() const { return m_steps; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_steps{0};
    std::thread m_thread;
};

/// The library's clock, which jumps past every time-out while skipping() is on, so that a
/// request the projector leaves unanswered fails at once instead of after 10 s.
class SkippingClock {
public:
    SkippingClock();
    /// Runs `body` with the clock jumping.
    template <typename Body>
    auto skipping(Body body) {
        struct On {
            std::atomic<bool>& flag;
            explicit On(std::atomic<bool>& f) : flag(f) { flag = true; }
            ~On() { flag = false; }
        } on(m_skipping);
        return body();
    }

private:
    std::atomic<bool> m_skipping{false};
    std::atomic<std::int64_t> m_offset{0};
    Jaydev::ProcessClock::Scope m_scope;  // last: it reads the members above
};

/// Records calls of any observer as texts ("power 1", "name On"), in order.
class CallLog {
public:
    void add(const std::string& call);
    std::vector<std::string> calls() const;
    std::size_t count() const;
    /// Waits (with `wire` pumping on this thread) until at least `count` calls arrived.
    bool waitFor(Wire& wire, std::size_t count);

private:
    mutable std::mutex m_mutex;  // guards m_calls
    std::vector<std::string> m_calls;
};

}  // namespace OmbrinFeatureTest
