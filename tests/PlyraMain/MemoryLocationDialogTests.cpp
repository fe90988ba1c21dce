/*
 * Drives the dialog through its widgets, found by object name, over a model whose fake projectors
 * each report a range of slots. A test adds its projectors first, then sets the document's
 * location, since adding projectors resets it, and only then builds the dialog, whose list and
 * starting answer are checked straight after construction. Where exec() is called, an answerer set
 * up beforehand presses the button. After that, warpLocation() carries the answer, while the
 * document keeps its own location.
 */
#include "PlyraMain/dialogs/MemoryLocationDialog.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Geometry.h"
#include "DialogTestSupport.h"
#include "LogCapture.h"
#include "ModalDialogAnswerer.h"
#include "MemorySlotWorld.h"
#include "ModelTestSupport.h"
#include "Screenshot.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

// The download-slot question over fake projectors: the slots they have in common, the slot
// preselected, what OK and Cancel leave behind, and the warning about unsaved geometry.

namespace {

namespace D2 = Halvane::DeviceFramework2::Device;
namespace Geometry = Halvane::DeviceFramework2::Device::Geometry;
using PlatformTesting::FakeDevice;
using PlatformTesting::FakeInterface;
using PlyraControl::MemoryLocation;

// The first number, 3, is the warp slot, the one the dialog is expected to start from for blends
// as well as warps.
const MemoryLocation kStage(3, 4, 5, L"Stage");

class MemoryLocationQuestion : public PlyraMainTest::MemorySlotWorld {};

QComboBox* combo(QWidget* dialog) {
    return dialog->findChild<QComboBox*>("comboBoxMemLocDwnld");
}

// Texts are gathered in row order, so comparing the result checks the order of the slots as well
// as their presence.
QStringList offered(QWidget* dialog) {
    QStringList texts;
    for (int row = 0; row < combo(dialog)->count(); ++row)
        texts << combo(dialog)->itemText(row);
    return texts;
}

// Slot and button are captured by value, because the returned function runs later, once the dialog
// is up. The slot should be one of those offered: a combo box that is not editable ignores a text
// it does not hold.
std::function<void(QWidget*)> chooseAndPress(const QString& slot, QDialogButtonBox::StandardButton button) {
    return [slot, button](QWidget* shown) {
        combo(shown)->setCurrentText(slot);
        shown->findChild<QDialogButtonBox*>("buttonBox")->button(button)->click();
    };
}

}  // namespace

TEST_F(MemoryLocationQuestion, OffersTheCommonSlotsWithTheDocumentsWarpSlotPreselected) {
    struct Case {
        const char* subject;
        MemoryLocation location;
        const char* title;
        const char* selected;
    };
    const Case cases[] = {
        {"Blend", kStage, "Download Blend", "3"},
        {"Warp", kStage, "Download Warp", "3"},
        {"Warp", MemoryLocation(9, 4, 5, L"Stage"), "Download Warp", "1"},  // 9 is not offered
    };
    addProjector(L"A", {1, 4});
    addProjector(L"B", {1, 4});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Must follow the addProjector calls, which reset the location, and precede the dialog,
        // which is checked without further input.
        setLocation(c.location);
        MemoryLocationDialog dialog(&model, c.subject);
        EXPECT_EQ(dialog.windowTitle(), c.title);
        EXPECT_EQ(offered(&dialog), (QStringList{"1", "2", "3", "4"}));
        EXPECT_TRUE(combo(&dialog)->isEnabled());
        EXPECT_EQ(combo(&dialog)->currentText(), c.selected);
        // Until OK is pressed the answer is the document's slot, not the one shown. In the third
        // case the list shows 1, yet warpLocation() is still 9.
        EXPECT_EQ(dialog.warpLocation(), c.location.warpLocation());
        EXPECT_TRUE(dialog.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    }
}

TEST_F(MemoryLocationQuestion, OkAnswersTheChosenSlotAndCancelKeepsTheDocumentsOne) {
    addProjector(L"A", {1, 4});
    // Slots 1 to 4 and 2 to 6 overlap from the higher start, 2, to the lower end, 4, so 2, 3 and 4
    // are offered.
    addProjector(L"B", {2, 6});
    setLocation(kStage);
    {
        MemoryLocationDialog dialog(&model, "Warp");
        EXPECT_EQ(offered(&dialog), (QStringList{"2", "3", "4"}));
        // Has to exist before exec(), which blocks in its own event loop until something closes
        // the dialog.
        PlyraTest::ModalDialogAnswerer answer("MemoryLocationDialog", chooseAndPress("4", QDialogButtonBox::Ok));
        EXPECT_EQ(dialog.exec(), 1);
        EXPECT_EQ(dialog.warpLocation(), 4);
    }
    // OK hands the choice to the caller through warpLocation() only; the document still holds slot
    // 3 and not 4.
    EXPECT_EQ(model.document->getConfiguration()->getMemoryLocation(), kStage);
    {
        MemoryLocationDialog dialog(&model, "Blend");
        PlyraTest::ModalDialogAnswerer answer("MemoryLocationDialog", chooseAndPress("2", QDialogButtonBox::Cancel));
        EXPECT_EQ(dialog.exec(), 0);
        // The combo box was moved to 2 before Cancel, so 3 shows that a changed selection counts
        // only after OK.
        EXPECT_EQ(dialog.warpLocation(), 3);
    }
    EXPECT_EQ(model.document->getConfiguration()->getMemoryLocation(), kStage);
}

TEST_F(MemoryLocationQuestion, WithoutACommonSlotTheListIsDisabledAndOkGivesTheInvalidSlot) {
    addProjector(L"A", {1, 2});
    // The ranges 1 to 2 and 3 to 4 share nothing, which leaves the list empty.
    addProjector(L"B", {3, 4});
    setLocation(kStage);
    MemoryLocationDialog dialog(&model, "Warp");
    EXPECT_FALSE(combo(&dialog)->isEnabled());
    EXPECT_EQ(combo(&dialog)->count(), 0);
    PlyraTest::ModalDialogAnswerer answer("MemoryLocationDialog", [](QWidget* shown) {
        shown->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(dialog.exec(), 1);
    // OK is still accepted with an empty list, so callers must check for -1 even when exec()
    // returns 1.
    EXPECT_EQ(dialog.warpLocation(), -1);
}

TEST_F(MemoryLocationQuestion, TheRedWarningShowsWhileAProjectorHoldsUnsavedGeometry) {
    for (const bool unsaved : {false, true}) {
        SCOPED_TRACE(unsaved);
        // Both rounds share the fixture's model, so the first round's projectors have to go;
        // otherwise they would count in the second.
        model.clear();
        addProjector(unsaved ? L"U1" : L"S1", {1, 4});
        // Only the second projector is unsaved, its fake reporting a blend save progress of 0
        // instead of 100, so a single such projector is enough to bring up the warning.
        addProjector(unsaved ? L"U2" : L"S2", {1, 4}, unsaved);
        setLocation(kStage);
        MemoryLocationDialog dialog(&model, "Warp");
        // isVisible() is true only when the parents are shown too, so without this call the
        // unsaved round would fail.
        dialog.show();
        auto* text = dialog.findChild<QLabel*>("labelSaveWarningText");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->isVisible(), unsaved);
        EXPECT_EQ(dialog.findChild<QLabel*>("labelSaveWarningIcon")->isVisible(), unsaved);
        EXPECT_EQ(text->text(),
                  "The current warp and blend are not saved.  Downloading from projector may cause data to be lost.");
        EXPECT_EQ(text->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_EQ(text->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(120, 120, 120));
    }
}

TEST_F(MemoryLocationQuestion, ADeviceThatCannotAnswerLeavesAnEmptyDisabledListAndNoWarning) {
    PlyraTest::LogCapture capture("Plyra.PlyraMain.MemoryLocationDialog");
    addProjector(L"A", {1, 4}, false, true);
    addProjector(L"B", {1, 4}, true);  // never asked: the first device fails
    setLocation(kStage);
    std::unique_ptr<MemoryLocationDialog> dialog;
    // The pointer is declared outside the macro so that the dialog outlives the no-throw check and
    // can be examined below.
    ASSERT_NO_THROW(dialog = std::make_unique<MemoryLocationDialog>(&model, "Warp"));
    // This dialog has not been shown yet, so isVisible() would be false in any case; isHidden()
    // tells whether the label itself was hidden.
    EXPECT_TRUE(dialog->findChild<QLabel*>("labelSaveWarningText")->isHidden());
    EXPECT_FALSE(combo(dialog.get())->isEnabled());
    EXPECT_EQ(combo(dialog.get())->count(), 0);
    // Failed queries leave the starting answer at the document's slot 3; pressing OK below then
    // turns it into -1, as with projectors that have no slot in common.
    EXPECT_EQ(dialog->warpLocation(), 3);
    EXPECT_TRUE(capture.contains("The memory slots of the projectors could not be read"));
    EXPECT_TRUE(capture.contains("Whether the projectors hold unsaved geometry could not be read"));
    PlyraTest::ModalDialogAnswerer answer("MemoryLocationDialog", [](QWidget* shown) {
        shown->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(dialog->exec(), 1);
    EXPECT_EQ(dialog->warpLocation(), -1);
}

TEST_F(MemoryLocationQuestion, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    addProjector(L"A", {1, 8});
    // Unsaved geometry on one projector puts the warning icon and text into the picture.
    addProjector(L"B", {1, 8}, true);
    setLocation(kStage);
    MemoryLocationDialog dialog(&model, "Warp");
    dialog.show();
    EXPECT_FALSE(PlyraTest::takeScreenshot(
                     &dialog, folder, "MemoryLocationDialog",
                     {"label", "comboBoxMemLocDwnld", "labelSaveWarningIcon", "labelSaveWarningText", "buttonBox"})
                     .isNull());
}
