#pragma once

#include "ModelTestSupport.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/Set.h"
#include "WaitUntil.h"

#include <QObject>

#include <memory>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace PlyraMainTest {

/// A slot range of the fakes is 1 to 4: this location is valid on every one of them.
inline const PlyraControl::MemoryLocation kJobLocation(3, 4, 5, L"Stage");

/// The world of the job tests: fake projectors of a small raster with the geometry, control and
/// pattern interfaces, added to a model under test.
class JobWorld : public ModelWorld {
protected:
    using Interfaces = std::set<PlatformTesting::FakeInterface>;
    static Interfaces defaultInterfaces() {
        using PlatformTesting::FakeInterface;
        return {FakeInterface::Warp,    FakeInterface::Blending,    FakeInterface::Masking,
                FakeInterface::Status,  FakeInterface::TestPattern, FakeInterface::UserTestPattern,
                FakeInterface::Control, FakeInterface::BlackLevel};
    }

    /// A projector named `name` (its set's name) over a new fake device, added to the model;
    /// the model's memory location is set to kJobLocation again (adding makes it invalid). The
    /// manager keeps its devices for the whole test: each `uid` is used once per test.
    PlatformTesting::FakeDevice& addProjector(PlyraModel& model, const std::wstring& uid, const std::wstring& name,
                                              const Interfaces& interfaces = defaultInterfaces()) {
        PlatformTesting::FakeDevice::Config config;
        config.uid = uid;
        config.name = name;
        config.mac = uid;
        config.log = log;
        config.nativeResolution = {64, 40};
        config.interfaces = interfaces;
        const std::wstring description = L"<device UID=\"" + uid + L"\"/>";
        manager.scriptCreate(description, std::make_unique<PlatformTesting::FakeDevice>(config));
        auto& device = dynamic_cast<PlatformTesting::FakeDevice&>(*manager.createDevice(description, true, L""));
        model.addProjector(new PlyraProjector(&device, &manager));
        setOf(model, uid).setName(name);
        model.document->getConfiguration()->setMemoryLocation(kJobLocation);
        return device;
    }

    /// `count` projectors named prefix + index whose saveWarp waits at a gate of its own.
    std::vector<std::shared_ptr<PlatformTesting::FakeGate>> addGatedProjectors(PlyraModel& model,
                                                                               const std::wstring& prefix, int count) {
        std::vector<std::shared_ptr<PlatformTesting::FakeGate>> gates;
        for (int i = 0; i < count; ++i) {
            gates.push_back(std::make_shared<PlatformTesting::FakeGate>());
            addProjector(model, prefix + std::to_wstring(i), prefix + std::to_wstring(i))
                .script(L"WarpInterface", L"saveWarp")
                .blockOn(gates.back());
        }
        return gates;
    }
    /// Saves waiting at their gates now.
    static int waitingAt(const std::vector<std::shared_ptr<PlatformTesting::FakeGate>>& gates) {
        int count = 0;
        for (const auto& gate : gates)
            count += gate->waiting();
        return count;
    }

    PlyraControl::Set& setOf(PlyraModel& model, const std::wstring& uid) {
        return *model.document->getConfiguration()->getSet(PlyraProjectorUID(uid));
    }
    static void selectAll(PlyraModel& model) {
        for (PlyraProjector* projector : model.getProjectorList())
            model.getProjectorSelection()->changeSelectedProjector(projector->getUID(), true);
    }
    /// Answers the power prompt as the window does when every projector is on (or declines).
    static void answerPowerPrompt(PlyraModel& model, bool goOn) {
        QObject::connect(&model, &PlyraModel::promptUserPowerOnProjectorsIfNeeded, &model,
                         [goOn](std::set<PlyraProjector*>, PlyraModel::UserResponseCallbacks callbacks) {
                             goOn ? callbacks.onContinue() : callbacks.onCancel();
                         });
    }
    /// Processes events until the model's job has completed (its completion slot ran).
    [[nodiscard]] static bool jobCompleted(PlyraModel& model) {
        return PlyraTest::waitUntil([&] { return !model.isSending(); }, "the job completes");
    }
    /// Calls of one operation of one device.
    int callsOf(const std::wstring& uid, const std::wstring& interface, const std::wstring& operation) const {
        int count = 0;
        for (const auto& call : log->calls())
            count += call.device == uid && call.interface == interface && call.operation == operation;
        return count;
    }
};

}  // namespace PlyraMainTest
