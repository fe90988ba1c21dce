#include "ModelTestSupport.h"
#include "ModalDialogAnswerer.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Geometry.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

// Asking to store shown geometry before the memory changes: no question without unstored
// geometry, and what each answer does.

using namespace PlyraMainTest;
using PlatformTesting::FakeDevice;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace Geometry = Halvane::DeviceFramework2::Device::Geometry;

namespace {

class SaveGeometryPrompt : public ModelWorld {
protected:
    /// A projector whose device shows a blend it has not stored (`unstored`) or has stored all.
    FakeDevice& addSavingProjector(PlyraModel& model, const std::wstring& uid, bool unstored) {
        FakeDevice::Config config;
        config.uid = uid;
        config.name = uid;
        config.mac = uid;
        config.with({PlatformTesting::FakeInterface::Warp, PlatformTesting::FakeInterface::Status});
        config.scriptCommand<Geometry::RunSaveLastSetWhiteLevelBlend>()
            .scriptCommand<Geometry::GetWhiteLevelBlendSaveProgress>()
            .scriptCommand<Geometry::RunSaveLastSetWarp>()
            .scriptCommand<Geometry::GetWithParameterCanSaveInPowerState>()
            .scriptCommand<Geometry::GetWarpSaveProgress>()
            .scriptCommand<D2::GetEPowerState>();
        const std::wstring description = L"<device UID=\"" + uid + L"\"/>";
        manager.scriptCreate(description, std::make_unique<FakeDevice>(config));
        auto& device = dynamic_cast<FakeDevice&>(*manager.createDevice(description, true, L""));
        // Asked once by the question and once by the save itself, then while storing.
        for (int progress : {unstored ? 0 : 100, unstored ? 0 : 100, 100})
            device.command<Geometry::GetWhiteLevelBlendSaveProgress>().returns(progress);
        device.command<Geometry::GetWarpSaveProgress>().returns(100);
        device.command<Geometry::GetWithParameterCanSaveInPowerState>().returns(true);
        device.command<D2::GetEPowerState>().returns(D2::On);
        model.addProjector(new PlyraProjector(&device, &manager));
        return device;
    }
    static int saves(const FakeDevice& device) {
        return device.commandCount<Geometry::RunSaveLastSetWarp>() +
               device.commandCount<Geometry::RunSaveLastSetWhiteLevelBlend>();
    }
};

}  // namespace

TEST_F(SaveGeometryPrompt, WithoutUnstoredGeometryNothingIsAsked) {
    PlyraModel model;
    FakeDevice& device = addSavingProjector(model, L"A", false);
    // A question that came up would be closed and noted here.
    bool asked = false;
    QTimer::singleShot(0, [&asked] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            asked = true;
            dialog->close();
        }
    });
    EXPECT_TRUE(model.canContinueOperationPromptSaveAllGeometryIfNeeded());
    EXPECT_FALSE(asked);
    EXPECT_EQ(saves(device), 0);
}

TEST_F(SaveGeometryPrompt, EachAnswerDecidesWhetherToStoreAndGoOn) {
    struct Case {
        const char* name;
        const char* button;
        bool goOn;
        int saves;
    };
    const Case cases[] = {
        {"save", "saveButton", true, 2},
        {"discard", "discardButton", true, 0},
        {"cancel", "cancelButton", false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlyraModel model;
        FakeDevice& device = addSavingProjector(model, L"P" + std::to_wstring(n++), true);
        // After the projector: adding one makes the location be chosen again.
        model.document->getConfiguration()->setMemoryLocation(PlyraControl::MemoryLocation(2, 3, 4, L"Stage"));
        PlyraTest::ModalDialogAnswerer answerer("SaveGeometryBeforeContinuingDialog", PlyraTest::clickButton(c.button));
        EXPECT_EQ(model.canContinueOperationPromptSaveAllGeometryIfNeeded(), c.goOn);
        EXPECT_TRUE(answerer.answered());
        EXPECT_EQ(saves(device), c.saves);
        if (c.saves > 0) {
            // Stored in the document's location.
            const auto calls = device.log().texts(L"Cmd");
            EXPECT_NE(std::find(calls.begin(), calls.end(), L"Cmd::Geometry::RunSaveLastSetWarp(2, Stage)"),
                      calls.end());
        }
    }
}
