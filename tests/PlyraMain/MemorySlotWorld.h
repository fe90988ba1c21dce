#pragma once

#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Geometry.h"
#include "DialogTestSupport.h"
#include "FakeProjectors.h"
#include "ModelTestSupport.h"

#include <memory>
#include <string>
#include <utility>

namespace PlyraMainTest {

/// The world of the memory-slot questions: an application model over fake projectors that
/// offer a range of memory slots, and the main program's dialog decoration.
class MemorySlotWorld : public ModelWorld {
protected:
    MemorySlotWorld() : m_previousFlags(HVLApplicationDialog::dialogFlags) {
        HVLApplicationDialog::dialogFlags = std::make_shared<DialogTest::MainProgramDialogFlags>();
    }
    ~MemorySlotWorld() override { HVLApplicationDialog::dialogFlags = m_previousFlags; }

    /// A projector of the model over a fake whose warp slots run over `slots`; with
    /// `unsaved` the fake holds a blend it was sent but has not stored; with `silent` it answers
    /// neither its slot range nor its power state.
    PlatformTesting::FakeDevice& addProjector(const std::wstring& uid, std::pair<int, int> slots, bool unsaved = false,
                                              bool silent = false) {
        namespace D2 = Halvane::DeviceFramework2::Device;
        namespace Geometry = Halvane::DeviceFramework2::Device::Geometry;
        PlatformTesting::FakeDevice::Config config = PlyraTest::fakeProjectorConfig(uid, uid, log);
        config.scriptCommand<Geometry::RunSaveLastSetWhiteLevelBlend>()
            .scriptCommand<Geometry::GetWhiteLevelBlendSaveProgress>()
            .scriptCommand<Geometry::RunSaveLastSetWarp>()
            .scriptCommand<Geometry::GetWithParameterCanSaveInPowerState>()
            .scriptCommand<D2::GetEPowerState>()
            .scriptCommand<Geometry::GetWarpSaveProgress>();
        const std::wstring description = L"<device UID=\"" + uid + L"\"/>";
        manager.scriptCreate(description, std::make_unique<PlatformTesting::FakeDevice>(config));
        auto& device = dynamic_cast<PlatformTesting::FakeDevice&>(*manager.createDevice(description, true, L""));
        device.script(L"WarpInterface", L"getWarpMemLocRange").returns(slots);
        device.command<Geometry::GetWhiteLevelBlendSaveProgress>().returns(unsaved ? 0 : 100);
        device.command<Geometry::GetWarpSaveProgress>().returns(100);
        device.command<Geometry::GetWithParameterCanSaveInPowerState>().returns(true);
        if (silent) {
            device.command<Geometry::GetWarpSlotIndexRange>().withoutResult();
            device.command<D2::GetEPowerState>().withoutResult();
        } else {
            device.command<D2::GetEPowerState>().returns(D2::On);
        }
        EXPECT_TRUE(model.addProjector(new PlyraProjector(&device, &manager)));
        return device;
    }
    /// The document's memory location (adding projectors resets it).
    void setLocation(const PlyraControl::MemoryLocation& location) {
        model.document->getConfiguration()->setMemoryLocation(location);
    }
    PlyraControl::MemoryLocation location() const { return model.document->getConfiguration()->getMemoryLocation(); }

    PlyraModel model;

private:
    std::shared_ptr<IApplicationDialogFlags> m_previousFlags;
};

}  // namespace PlyraMainTest
