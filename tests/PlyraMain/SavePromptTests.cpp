#include "MemorySlotWorld.h"
#include "ModalDialogAnswerer.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "Device/Commands/Geometry.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Asking to store shown geometry before the memory changes: no question without unstored
// geometry, and what each answer does.

using PlatformTesting::FakeDevice;
namespace Geometry = Halvane::DeviceFramework2::Device::Geometry;

namespace {

class SaveGeometryPrompt : public PlyraMainTest::MemorySlotWorld {
protected:
    /// A projector whose device shows a blend it has not stored (`unstored`) or has stored all.
    FakeDevice& addSavingProjector(const std::wstring& uid, bool unstored) {
        FakeDevice& device = addProjector(uid, {1, 4}, unstored);
        // Asked once by the question and once by the save itself, then while storing.
        if (unstored)
            device.command<Geometry::GetWhiteLevelBlendSaveProgress>().returns(0).returns(100);
        // Adding a projector makes the location be chosen again.
        setLocation(PlyraControl::MemoryLocation(2, 3, 4, L"Stage"));
        return device;
    }
    /// The device's save commands (the log is shared by every device of the test).
    std::vector<std::wstring> saves(const FakeDevice& device) const {
        std::vector<std::wstring> texts;
        for (const auto& call : log->calls())
            if (call.device == device.getUID() && call.text().rfind(L"Cmd::Geometry::RunSaveLastSet", 0) == 0)
                texts.push_back(call.text());
        return texts;
    }
};

}  // namespace

TEST_F(SaveGeometryPrompt, WithoutUnstoredGeometryNothingIsAsked) {
    FakeDevice& device = addSavingProjector(L"A", false);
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
    EXPECT_TRUE(saves(device).empty());
}

TEST_F(SaveGeometryPrompt, EachAnswerDecidesWhetherToStoreAndGoOn) {
    struct Case {
        const char* name;
        const char* button;
        bool goOn;
        bool saved;
    };
    const Case cases[] = {
        {"save", "saveButton", true, true},
        {"discard", "discardButton", true, false},
        {"cancel", "cancelButton", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice& device = addSavingProjector(L"P" + std::to_wstring(n++), true);
        PlyraTest::ModalDialogAnswerer answerer("SaveGeometryBeforeContinuingDialog", PlyraTest::clickButton(c.button));
        EXPECT_EQ(model.canContinueOperationPromptSaveAllGeometryIfNeeded(), c.goOn);
        EXPECT_TRUE(answerer.answered());
        // Stored in the document's location.
        const std::vector<std::wstring> stored = {L"Cmd::Geometry::RunSaveLastSetWarp(2, Stage)",
                                                  L"Cmd::Geometry::RunSaveLastSetWhiteLevelBlend(3, Stage)"};
        EXPECT_EQ(saves(device), c.saved ? stored : std::vector<std::wstring>{});
    }
}
