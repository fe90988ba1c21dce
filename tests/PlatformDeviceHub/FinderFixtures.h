#pragma once

#include "DeviceHub/DeviceFinderManager.h"
#include "DeviceHub/DeviceTemplate.h"
#include "Communicator/OfflineCommunicator.h"
#include "Testing/FakeDeviceType.h"
#include "Testing/FakeLocator.h"

#include <memory>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace FinderTest {

/// Templates and communicators alive now: every report's objects are deleted once handled.
extern std::atomic<int> liveTemplates;
extern std::atomic<int> liveCommunicators;

/// A found device named `name` whose details carry the location of the communicator they were
/// asked with ("none" without one).
class CountingTemplate : public DeviceTemplate {
public:
    CountingTemplate(const DeviceType& type, std::wstring name);
    CountingTemplate(const CountingTemplate& other);
    ~CountingTemplate() override;
    std::unique_ptr<DeviceTemplate> clone() const override { return std::make_unique<CountingTemplate>(*this); }
    DeviceTemplateDetails getDetails(Communicator* communicator) const override;
    std::wstring getLocationDes() const override { return m_name; }

private:
    std::wstring m_name;
};

class CountingCommunicator : public OfflineCommunicator {
public:
    CountingCommunicator() : OfflineCommunicator(nullptr) { ++liveCommunicators; }
    ~CountingCommunicator() override { --liveCommunicators; }
};

/// A report of `name`, with a counting communicator or without one, validating at `address`
/// (host order).
PlatformTesting::FakeLocator::Report report(const DeviceType& type, const std::wstring& name, bool withCommunicator,
                                            uint32_t address = 0);

/// Records the callbacks as texts ("found N", "details N id", "finished") and whether one came
/// while it was closed (after the test's stopSearch returned).
class RecordingObserver : public SearchResultObserver {
public:
    /// `answer` decides deviceFound's answer per template name (default: true).
    explicit RecordingObserver(std::function<bool(const std::wstring&)> answer = nullptr);
    bool deviceFound(DeviceTemplate* deviceTemplate) override;
    void deviceDetailsFound(DeviceTemplate* deviceTemplate, const DeviceTemplateDetails& details) override;
    void searchFinished() override;

    std::vector<std::string> events() const;
    int count(const std::string& prefix) const;
    /// Waits (at most 20 s, so that a fault fails instead of hanging) until `done` holds.
    bool waitUntil(const std::function<bool(const RecordingObserver&)>& done) const;
    void close() { m_closed = true; }
    int lateCallbacks() const { return m_late; }

private:
    void add(std::string event);
    std::function<bool(const std::wstring&)> m_answer;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_events;
    std::atomic<bool> m_closed{false};
    std::atomic<int> m_late{0};
};

/// Waits (at most 20 s) until `done` holds, looking every millisecond.
bool eventually(const std::function<bool()>& done);

/// The broadcast fixture types, registered once: "FinderA" and "FinderB"; their 1-based
/// positions among the broadcast types are what manual searches name.
PlatformTesting::FakeDeviceType& typeA();
PlatformTesting::FakeDeviceType& typeB();
int broadcastPosition(const DeviceType& type);

/// Gives the fixture types these locators for the scope (null: none), and none afterwards.
class ScopedLocators {
public:
    ScopedLocators(DeviceFramework1Locator* a, DeviceFramework1Locator* b);
    ~ScopedLocators();
};

}  // namespace FinderTest
