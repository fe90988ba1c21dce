/*
 * Connects a test to a fake projector over a real communicator and interpreter, and supplies the
 * ways to drive them. Messages are read either on the test's thread through Wire::pumpUntil, which
 * CallLog::waitFor uses, or on a Pump's thread. What the projector received is parsed again from
 * its raw text, and observer calls are collected under a mutex.
 */
#include "FeatureTestSupport.h"

#include "Common/JsonCompat.h"
#include "Communicator/EthernetCommunicator.h"
#include "Common/Utf.h"
#include <chrono>
#include <stdexcept>

namespace OmbrinFeatureTest {

// Throws on malformed input, so a mistyped literal stops the test instead of passing on as a null
// value.
Json::Value json(const std::string& text) {
    Json::Value value;
    std::string errors;
    if (!Common::JsonCompat::parse(text, value, &errors))
        throw std::runtime_error("test JSON does not parse: " + errors);
    return value;
}

// The fake is declared first in the class and so is constructed first; the communicator needs its
// port.
Wire::Wire()
    : m_fake("127.0.0.1", 0), m_communicator(std::make_unique<EthernetCommunicator>(L"127.0.0.1", m_fake.port(), 2000)),
      m_interpreter(std::make_shared<Jaydev::JsonInterpreter>(m_communicator.get())) {
    // What the listener messages get; the interfaces do not look at it.
    m_fake.setResult("addListener", Json::Value(true));
    m_fake.setResult("removeListener", Json::Value(true));
}

// This gives up one share only. An interface that holds another must be gone before the Wire, or
// the interpreter would keep a pointer to a destroyed communicator.
Wire::~Wire() {
    m_interpreter.reset();  // before its communicator
}

void Wire::mark() {
    m_mark = m_fake.requests().size();
}

std::vector<Sent> Wire::sent() const {
    std::vector<Sent> found;
    const auto requests = m_fake.requests();
    for (std::size_t i = m_mark; i < requests.size(); ++i) {
        const Json::Value request = json(requests[i].text);
        found.push_back({request["method"].asString(), request.get("params", Json::Value())});
    }
    return found;
}

std::vector<Sent> Wire::sentAtLeast(std::size_t count) {
    // The fake counts from its start, so the mark is added: after a mark at 4, waiting for 2 means
    // waiting for 6.
    m_fake.waitForRequests(m_mark + count);
    return sent();
}

bool Wire::pumpUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before each read, so nothing is read when it already holds. An
    // exception from a read passes to the caller, unlike in Pump.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        m_interpreter->processMessages();
    }
    return true;
}

// The thread is the last member, so the flag and the counter it uses exist before it starts. The
// interpreter is held by reference and must outlive the Pump.
Pump::Pump(Jaydev::JsonInterpreter& interpreter)
    : m_thread([this, &interpreter] {
          while (!m_stop) {
              try {
                  interpreter.processMessages();
              } catch (...) {
                  // a failed poll is the test's to notice through what does not arrive
              }
              ++m_steps;
              std::this_thread::sleep_for(std::chrono::milliseconds(1));  // lets other callers in
          }
      }) {}

Pump::~Pump() {
    m_stop = true;
    m_thread.join();
}

SkippingClock::SkippingClock()
    : m_scope([this]() -> std::int64_t {
          const std::int64_t now =
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
          // While skipping, each reading moves the clock 20000 ms further: 20000, then 40000. The
          // offset stays when skipping ends, so the time never runs backwards.
          const std::int64_t offset = m_skipping ? m_offset.fetch_add(20000) + 20000 : m_offset.load();
          return now + offset;
      }) {}

void CallLog::add(const std::string& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(call);
}

std::vector<std::string> CallLog::calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::size_t CallLog::count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls.size();
}

bool CallLog::waitFor(Wire& wire, std::size_t wanted) {
    return wire.pumpUntil([&] { return count() >= wanted; });
}

}  // namespace OmbrinFeatureTest
