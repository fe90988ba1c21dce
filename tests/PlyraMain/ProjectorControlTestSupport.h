#pragma once

#include "PlyraMain/dialogs/AsyncDeviceModel.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/PatternInterfaces.h"
#include "Testing/FakeDevice.h"
#include "DialogTestSupport.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ProjectorControlTest {

using PlatformTesting::FakeDevice;
using PlatformTesting::FakeInterface;
using PlatformTesting::FakeScript;

/// The world of the projector control tests: an application, the main program's dialog
/// decoration, virtual time for the updaters' timers, and fake projectors whose calls land in
/// one log.
class ControlWorld : public DialogTest::DialogWorld {
protected:
    ControlWorld() : m_time(std::make_shared<VirtualTimeSource>()), m_scopedTime(m_time) {}
    ~ControlWorld() override {
        // Reads still running finish and hand their models back before the fakes go.
        EXPECT_TRUE(PlyraTest::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; },
                                         "the pool's jobs to end"));
        QCoreApplication::processEvents();
    }

    /// A fake projector with the control and test-pattern interfaces, and the colour interface
    /// when `withColour`; `communicator` is owned by the device.
    FakeDevice& makeDevice(bool withColour = true, Communicator* communicator = nullptr,
                           std::set<FakeInterface> extra = {}) {
        FakeDevice::Config config;
        config.uid = L"fake-" + std::to_wstring(m_devices.size() + 1);
        config.name = L"Projector";
        config.log = log;
        config.communicator = communicator;
        config.with({FakeInterface::Control, FakeInterface::TestPattern});
        if (withColour)
            config.with({FakeInterface::Color});
        config.interfaces.insert(extra.begin(), extra.end());
        m_devices.push_back(std::make_unique<FakeDevice>(config));
        // A projector that takes its power commands (a false answer is a refusal).
        m_devices.back()->script(L"ControlInterface", L"setPower").returns(true);
        return *m_devices.back();
    }
    static ControlInterface* controlOf(FakeDevice& device) {
        return dynamic_cast<ControlInterface*>(device.getInterface(ControlInterface::interfaceTypeName));
    }
    static TestPatternInterface* patternsOf(FakeDevice& device) {
        return dynamic_cast<TestPatternInterface*>(device.getInterface(TestPatternInterface::interfaceTypeName));
    }
    static ColorInterface* colourOf(FakeDevice& device) {
        return dynamic_cast<ColorInterface*>(device.getInterface(ColorInterface::interfaceTypeName));
    }
    FakeScript& control(FakeDevice& device, const wchar_t* operation) {
        return device.script(L"ControlInterface", operation);
    }
    int calls(const wchar_t* interface, const wchar_t* operation) const { return log->count(interface, operation); }

    /// Waits (bounded) until `model` has no read running and its job has handed it back.
    static bool readDone(const AsyncDeviceModel& model) {
        return PlyraTest::waitUntil([&model] { return !model.isSyncRunning(); }, "the model's read to end");
    }
    /// Moves virtual time on by `ms`, firing the updaters' timers on the way.
    void advance(qint64 ms) { m_time->advance(ms); }

    std::shared_ptr<PlatformTesting::FakeCallLog> log = std::make_shared<PlatformTesting::FakeCallLog>();

private:
    std::shared_ptr<VirtualTimeSource> m_time;
    ScopedTimeSource m_scopedTime;
    std::vector<std::unique_ptr<FakeDevice>> m_devices;
};

}  // namespace ProjectorControlTest
