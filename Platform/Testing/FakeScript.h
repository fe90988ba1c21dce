#pragma once

#include "Testing/Export.h"
#include <any>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace PlatformTesting {

/// Holds calls back until a test opens it. A test starts several calls, waits until they all
/// wait at once (proof that they overlap), then opens the gate.
class PLATFORMTESTING_EXPORT FakeGate {
public:
    void open();
    void close();
    /// Blocks while the gate is closed.
    void pass();
    /// Calls waiting now.
    int waiting() const;
    /// Waits until at least `count` calls wait at once; false when `timeout` passed first.
    bool waitForWaiting(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

/// The raw arguments of a call, for a test's own checks while the call runs (pointers are
/// valid only then).
using FakeArgs = std::vector<std::any>;

/// What one operation of a fake answers. Each returns()/throws()/withoutResult() appends one
/// outcome; calls take the outcomes in order and the last one repeats. Latency, gate and hook
/// apply to every call. Safe from any thread.
class PLATFORMTESTING_EXPORT FakeScript {
public:
    struct Outcome {
        std::any value;  // empty: the operation's default
        std::exception_ptr error;
        bool absent = false;  // a command's result stays absent
    };

    template <class T>
    FakeScript& returns(T value) {
        return add(Outcome{std::any(std::move(value)), nullptr, false});
    }
    FakeScript& returns(const wchar_t* text) { return returns(std::wstring(text)); }
    FakeScript& returns(const char* text) { return returns(std::string(text)); }
    template <class T>
    FakeScript& returnsSequence(std::initializer_list<T> values) {
        for (const T& value : values)
            returns(value);
        return *this;
    }
    /// Throws a copy of `error` (by value).
    template <class E>
    FakeScript& throws(E error) {
        return add(Outcome{std::any(), std::make_exception_ptr(std::move(error)), false});
    }
    /// A get command completes without a result.
    FakeScript& withoutResult();
    /// Each call first waits this long.
    FakeScript& latency(std::chrono::milliseconds delay);
    /// How a call waits out the latency; by default the calling thread sleeps. A test that
    /// checks the latency passes a recorder instead of measuring the clock.
    using Sleep = std::function<void(std::chrono::milliseconds)>;
    FakeScript& sleepWith(Sleep sleep);
    /// Each call first passes the gate.
    FakeScript& blockOn(std::shared_ptr<FakeGate> gate);
    /// Runs with the raw arguments of each call.
    FakeScript& onCall(std::function<void(const FakeArgs&)> hook);
    /// Forgets every outcome, the latency and its sleep, the gate and the hook.
    void reset();

    /// Runs the latency, gate and hook of one call and takes its outcome (none when nothing is
    /// scripted). A scripted exception is thrown here.
    std::optional<Outcome> take(const FakeArgs& args);

private:
    FakeScript& add(Outcome outcome);
    std::mutex m_mutex;
    std::vector<Outcome> m_outcomes;
    size_t m_next = 0;
    std::chrono::milliseconds m_latency{0};
    Sleep m_sleep;  // empty: std::this_thread::sleep_for
    std::shared_ptr<FakeGate> m_gate;
    std::function<void(const FakeArgs&)> m_hook;
};

/// A scripted value as the type an operation answers: the same type, or an arithmetic value
/// or enumeration converted; anything else is a fault of the test (std::logic_error).
template <class R>
R scriptValueAs(const std::any& value, const std::wstring& operation) {
    if (!value.has_value())
        return R{};
    if (const R* same = std::any_cast<R>(&value))
        return *same;
    if constexpr (std::is_arithmetic_v<R> || std::is_enum_v<R>) {
        if (const int* i = std::any_cast<int>(&value))
            return static_cast<R>(*i);
        if (const unsigned* u = std::any_cast<unsigned>(&value))
            return static_cast<R>(*u);
        if (const double* d = std::any_cast<double>(&value))
            return static_cast<R>(*d);
        if (const float* f = std::any_cast<float>(&value))
            return static_cast<R>(*f);
        if (const bool* b = std::any_cast<bool>(&value))
            return static_cast<R>(*b);
    }
    throw std::logic_error("The script of " + std::string(operation.begin(), operation.end()) + " holds a " +
                           value.type().name() + ", the operation answers a " + typeid(R).name());
}

}  // namespace PlatformTesting
