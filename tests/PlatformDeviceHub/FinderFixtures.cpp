/*
 * Supplies the pieces that finder tests put together: templates and communicators that count how
 * many are alive, canned reports for a fake locator, an observer that logs its callbacks, and two
 * fixture types whose locators can be swapped for a scope. Callbacks may arrive on other threads,
 * so the log is guarded by a mutex and the counters are atomic. Waits have a 20 second limit.
 */
#include "FinderFixtures.h"

#include "DeviceHub/DeviceType.h"
#include "Common/Utf.h"

#include <algorithm>
#include <thread>

namespace FinderTest {

std::atomic<int> liveTemplates{0};
std::atomic<int> liveCommunicators{0};

CountingTemplate::CountingTemplate(const DeviceType& type, std::wstring name)
    : DeviceTemplate(type, CommunicatorTemplate()), m_name(std::move(name)) {
    ++liveTemplates;
}

// Written out because the implicit copy would not count itself, while its destructor would still
// count down. clone() comes through here.
CountingTemplate::CountingTemplate(const CountingTemplate& other) : DeviceTemplate(other), m_name(other.m_name) {
    ++liveTemplates;
}

CountingTemplate::~CountingTemplate() {
    --liveTemplates;
}

DeviceTemplateDetails CountingTemplate::getDetails(Communicator* communicator) const {
    // The communicator's location goes into the first field, so a test can tell from the details
    // which communicator was passed in, if any.
    return DeviceTemplateDetails(communicator ? communicator->getLocationDes() : L"none", L"00:04:a3:00:00:01",
                                 L"Model", m_name, true);
}

PlatformTesting::FakeLocator::Report report(const DeviceType& type, const std::wstring& name, bool withCommunicator,
                                            uint32_t address) {
    PlatformTesting::FakeLocator::Report r;
    // The prototype is itself a counted template, so liveTemplates stays at 1 or more while a
    // report or a copy of it exists.
    r.prototype = std::make_shared<CountingTemplate>(type, name);
    if (withCommunicator)
        r.communicator = [] { return new CountingCommunicator(); };
    r.ipv4NetworkOrder = address;
    return r;
}

RecordingObserver::RecordingObserver(std::function<bool(const std::wstring&)> answer) : m_answer(std::move(answer)) {}

// A late event is counted and still recorded, so a failing test can show what arrived after
// close().
void RecordingObserver::add(std::string event) {
    if (m_closed)
        ++m_late;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    // Notifies after the lock is released, so a woken waiter does not have to block on it straight
    // away.
    m_changed.notify_all();
}

bool RecordingObserver::deviceFound(DeviceTemplate* deviceTemplate) {
    const std::wstring name = deviceTemplate->getLocationDes();
    // Logged before the answer function runs, so the event is there even when the answer is false
    // or the function blocks.
    add("found " + Common::wideToUtf8(name));
    return m_answer ? m_answer(name) : true;
}

void RecordingObserver::deviceDetailsFound(DeviceTemplate* deviceTemplate, const DeviceTemplateDetails& details) {
    add("details " + Common::wideToUtf8(deviceTemplate->getLocationDes()) + " " + Common::wideToUtf8(details.getId()));
}

void RecordingObserver::searchFinished() {
    add("finished");
}

std::vector<std::string> RecordingObserver::events() const {
    // Answers a copy made under the lock, which the caller can read while callbacks go on adding.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

int RecordingObserver::count(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(
        std::count_if(m_events.begin(), m_events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
}

bool RecordingObserver::waitUntil(const std::function<bool(const RecordingObserver&)>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        // `done` usually calls events() or count(), which take this same mutex. It is not
        // recursive, so holding it here would deadlock.
        lock.unlock();
        if (done(*this))
            return true;
        lock.lock();
        if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            lock.unlock();
            // One last look at the deadline, in case the condition came true without a wake-up.
            return done(*this);
        }
    }
}

// For conditions that nothing signals, such as the live counters, so it has to poll. `done` is
// asked before the clock, so a condition that already holds succeeds at once.
bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

PlatformTesting::FakeDeviceType& typeA() {
    return PlatformTesting::FakeDeviceType::named(L"FinderA");
}

PlatformTesting::FakeDeviceType& typeB() {
    return PlatformTesting::FakeDeviceType::named(L"FinderB");
}

int broadcastPosition(const DeviceType& type) {
    const auto types = DeviceTypeManager::getInstance().getBroadcastTypes();
    const auto it = std::find(types.begin(), types.end(), &type);
    // A type found first gives 1, not 0; a type that is not among the broadcast types gives -1.
    return it == types.end() ? -1 : static_cast<int>(it - types.begin()) + 1;
}

ScopedLocators::ScopedLocators(DeviceFramework1Locator* a, DeviceFramework1Locator* b) {
    typeA().setLocator(a);
    typeB().setLocator(b);
}

// The fixture types outlive the test, so the pointers are cleared here before they can dangle. The
// locators therefore have to be declared before this object.
ScopedLocators::~ScopedLocators() {
    typeA().setLocator(nullptr);
    typeB().setLocator(nullptr);
}

}  // namespace FinderTest
