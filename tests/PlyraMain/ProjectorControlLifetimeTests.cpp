#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/dialogs/ProjectorControl.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "Device/Commands/DeviceCommands.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceManager.h"
#include "CanvasWorld.h"
#include "ModalDialogAnswerer.h"
#include "SettingsSandbox.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QDialog>
#include <QThread>
#include <QThreadPool>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The device behind a closed Projector Properties dialog: reads and commands still running when
// the dialog closes and its projector is removed keep the device alive, and it goes on the UI
// thread once they end.

namespace {

using PlatformTesting::FakeDevice;
using PlatformTesting::FakeDeviceManager;
using PlatformTesting::FakeGate;
using PlatformTesting::FakeInterface;
using Items = std::vector<TestPatternItem>;
namespace D2 = Halvane::DeviceFramework2::Device;

/// When and where a device went.
struct Death {
    std::atomic<QThread*> thread{nullptr};
    std::atomic<int> callsStillWaiting{-1};  // at the gate when it went
};

/// A fake projector that notes its own end.
class WatchedDevice : public FakeDevice {
public:
    WatchedDevice(Config config, std::shared_ptr<Death> death, std::shared_ptr<FakeGate> gate)
        : FakeDevice(std::move(config)), m_death(std::move(death)), m_gate(std::move(gate)) {}
    ~WatchedDevice() override {
        m_death->callsStillWaiting.store(m_gate->waiting());
        m_death->thread.store(QThread::currentThread());
    }

private:
    std::shared_ptr<Death> m_death;
    std::shared_ptr<FakeGate> m_gate;
};

/// The canvas with an application model over a device manager that deletes a device when its
/// last hold goes, as the program's manager does.
class ProjectorControlLifetime : public PlyraTest::CanvasWorld {
protected:
    ProjectorControlLifetime() {
        manager.install();
        view->setScene(&canvas);
        QObject::connect(&model, &PlyraModel::projectorAdded, &canvas, &CanvasScene::addProjectorWidget);
        QObject::connect(&model, &PlyraModel::projectorAboutToBeRemoved, &canvas,
                         [this](const PlyraProjectorUID& uid) { canvas.removeProjectorWidget(uid); });
    }
    ~ProjectorControlLifetime() override {
        gate->open();
        EXPECT_TRUE(PlyraTest::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; },
                                         "the dialog's jobs to end"));
        QCoreApplication::processEvents();
        view->setScene(nullptr);
    }

    /// A projector on the canvas whose device only the projector holds.
    FakeDevice& addProjector() {
        FakeDevice::Config config;
        config.uid = L"P1";
        config.mac = L"P1";
        config.name = L"Stage left";
        config.log = log;
        config.with({FakeInterface::Warp, FakeInterface::Status, FakeInterface::TestPattern, FakeInterface::Control});
        const std::wstring description = L"<device UID=\"P1\"/>";
        manager.scriptCreate(description, std::make_unique<WatchedDevice>(config, death, gate));
        Device* device = manager.createDevice(description, true, L"");
        EXPECT_TRUE(model.addProjector(new PlyraProjector(device, &manager)));  // the model takes it
        manager.releaseDevice(device);                                          // the projector keeps its own hold
        EXPECT_EQ(manager.getHoldCount(device), 1);
        return dynamic_cast<FakeDevice&>(*device);
    }
    /// Every read running now ends, then the next refresh shows it.
    void settle() {
        ASSERT_TRUE(PlyraTest::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; },
                                         "the reads to end"));
        time->advance(1000);
    }

    PlyraTest::SettingsSandbox settings;
    std::shared_ptr<VirtualTimeSource> time = std::make_shared<VirtualTimeSource>();
    ScopedTimeSource scopedTime{time};
    std::shared_ptr<PlatformTesting::FakeCallLog> log = std::make_shared<PlatformTesting::FakeCallLog>();
    std::shared_ptr<FakeGate> gate = std::make_shared<FakeGate>();
    std::shared_ptr<Death> death = std::make_shared<Death>();
    FakeDeviceManager manager{FakeDeviceManager::LastHold::Deletes};
    PlyraModel model;
    CanvasScene canvas{view.get(), &model};
};

}  // namespace

TEST_F(ProjectorControlLifetime, ADeviceCallRunningWhenTheDialogClosesKeepsTheRemovedProjectorsDevice) {
    struct HeldCallCase {
        const char* operation;  // of the control interface, held at the gate
        int power;              // what the projector reports
        // In the open dialog: brings the held call about.
        std::function<void(QWidget* dialog)> start;
    };
    const HeldCallCase cases[] = {
        {"getPower", 1, [](QWidget*) {}},  // the first read
        {"setPower", 0,
         [this](QWidget* dialog) {
             settle();  // "Off"
             QAbstractButton* on = dialog->findChild<QAbstractButton*>("btnProjectorPowerOn");
             ASSERT_TRUE(on && on->isEnabled());
             QTest::mouseClick(on, Qt::LeftButton);
         }},
        {"getInputSignal", 1, [this](QWidget*) { settle(); }},  // "On": the lists are read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        death = std::make_shared<Death>();
        gate = std::make_shared<FakeGate>();
        FakeDevice& device = addProjector();
        const Device* address = &device;
        device.script(L"ControlInterface", L"getPower").returns(c.power);
        // The dialog's own question on the UI thread is not the held call.
        device.command<D2::GetEPowerState>().returns(D2::Standby);
        device.script(L"ControlInterface", L"getInputSignalList").returns(Items{{1, L"HDMI"}, {2, L"DVI"}});
        device.script(L"ControlInterface", L"getInputSignal").returns(1);
        device.script(L"ControlInterface", L"setPower").returns(true);
        const std::wstring operation(c.operation, c.operation + std::char_traits<char>::length(c.operation));
        device.script(L"ControlInterface", operation).blockOn(gate);

        PlyraTest::ModalDialogAnswerer answerer("ProjectorControl", [&](QWidget* dialog) {
            c.start(dialog);
            EXPECT_TRUE(gate->waitForWaiting(1)) << "the call is held";
            static_cast<QDialog*>(dialog)->reject();
        });
        canvas.invokeProjectorControlDialog(PlyraProjectorUID(L"P1"));
        ASSERT_TRUE(answerer.answered());
        model.getProjectorSelection()->changeSelectedProjector(PlyraProjectorUID(L"P1"), true);
        model.removeProjector();
        ASSERT_EQ(model.document->getNumberOfProjectors(), 0);

        // The held call keeps the device.
        EXPECT_EQ(death->thread.load(), nullptr) << "the device went while its call was held";
        EXPECT_EQ(manager.getHoldCount(address), 1);
        gate->open();
        ASSERT_TRUE(PlyraTest::waitUntil([this] { return death->thread.load() != nullptr; }, "the device to go"));
        EXPECT_EQ(death->thread.load(), QCoreApplication::instance()->thread());
        EXPECT_EQ(death->callsStillWaiting.load(), 0);
        EXPECT_EQ(manager.getHoldCount(address), -1);
        EXPECT_TRUE(PlyraTest::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; },
                                         "the jobs to end"));
    }
}
