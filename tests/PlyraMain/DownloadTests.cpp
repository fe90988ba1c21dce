/*
 * Downloads warps and blends from fake projectors into the model and checks the boxes, status
 * texts and layers that result. A download needs exactly one selected projector, then asks for a
 * memory slot in a modal dialog, reads the slot's XML from the device and applies it to that
 * projector's set. The tests therefore select projectors, script the device's reply and install a
 * dialog answerer before they call the model. Layers are compared through the text that a copy
 * puts on the clipboard, which also serves as the content of a slot.
 */
#include "MemorySlotWorld.h"
#include "ModalDialogAnswerer.h"
#include "RecordingMessageHook.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "Communicator/DeviceException.h"
#include "Common/HalvaneException.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QClipboard>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Downloading a warp or a blend from the selected projector's memory: the selection and slot
// questions, the answers of empty and failing slots, and what a good download applies.

namespace {

using PlatformTesting::FakeDevice;
using PlyraControl::MemoryLocation;

const MemoryLocation kStage(3, 4, 5, L"Stage");

// Starts with two projectors, A and B, and none selected by the fixture itself. The tests use B
// mainly as a source of layer texts, so that what arrives at another projector can be told from
// what was there.
class Download : public PlyraMainTest::MemorySlotWorld {
protected:
    Download() {
        a = &addProjector(L"A", {1, 4});
        b = &addProjector(L"B", {1, 4});
        setLocation(kStage);
        model.document->getConfiguration()->setBlendMode(BlendModeManual);
        // Collects the status texts in the order they are emitted, from this point of the setup
        // on.
        QObject::connect(&model, &PlyraModel::statusMessage, [this](const QString& text) { status.push_back(text); });
    }
    // Adds to the current selection without clearing it, so a second call would widen it.
    void select(std::initializer_list<const wchar_t*> uids) {
        for (const wchar_t* uid : uids)
            model.getProjectorSelection()->changeSelectedProjector(PlyraProjectorUID(uid), true);
    }
    /// A new projector, the only one selected; its slot answers one case only, since the
    /// fake's scripted answers are taken in order.
    FakeDevice& addSoleSelectedProjector(const std::wstring& uid) {
        FakeDevice& device = addProjector(uid, {1, 4});
        setLocation(kStage);
        // The earlier selection has to go first: with two projectors selected the download is
        // refused before the slot is read.
        model.getProjectorSelection()->clearSilently();
        model.getProjectorSelection()->changeSelectedProjector(PlyraProjectorUID(uid), true);
        return device;
    }
    PlyraControl::Set& setOf(const wchar_t* uid) {
        // The result of getSet is dereferenced unchecked, so `uid` has to belong to a projector
        // that was added.
        return *model.document->getConfiguration()->getSet(PlyraProjectorUID(uid));
    }
    /// The layer's text as a copy writes it.
    std::wstring copied(PlyraControl::Set& set, ProjectorLayer layer) {
        // Goes through the application's clipboard, so each call replaces what the last one left
        // there; the returned string is a copy of its own.
        model.setClipboardTextFromLayer(set, layer, "Layer");
        return QGuiApplication::clipboard()->text().toStdWString();
    }
    /// Answers the slot question with slot 2.
    static PlyraTest::ModalDialogAnswerer slotTwo() {
        // The caller has to keep the result in a variable during the download: the slot question
        // is modal, and this object is what closes it.
        return PlyraTest::ModalDialogAnswerer("MemoryLocationDialog", [](QWidget* shown) {
            // Chosen by its text, since setCurrentText on a list that cannot be edited only
            // selects an existing entry. The log check in the slot test confirms that 2 reaches
            // the device.
            shown->findChild<QComboBox*>("comboBoxMemLocDwnld")->setCurrentText("2");
            shown->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
    }

    FakeDevice* a = nullptr;
    FakeDevice* b = nullptr;
    std::vector<QString> status;
    PlyraTest::RecordingMessageHook messages;
};

}  // namespace

TEST_F(Download, OnlyOneSelectedProjectorIsAskedForItsSlot) {
    // An empty selection gets the same two warnings as a selection of two projectors.
    for (const auto& selected : {std::vector<const wchar_t*>{}, std::vector<const wchar_t*>{L"A", L"B"}}) {
        SCOPED_TRACE(selected.size());
        model.getProjectorSelection()->clearSilently();
        for (const wchar_t* uid : selected)
            model.getProjectorSelection()->changeSelectedProjector(PlyraProjectorUID(uid), true);
        messages.clear();
        // No answerer is installed here, so the refusal has to come before the slot question is
        // opened.
        EXPECT_FALSE(model.downloadAndApplyWarpFromSelectedProjector());
        EXPECT_FALSE(model.downloadAndApplyBlendFromSelectedProjector());
        EXPECT_EQ(messages.texts(),
                  (std::vector<QString>{"Cannot download warp from multiple projectors at the same time.  Please "
                                        "select only one projector at a time.",
                                        "Cannot download blend, mask, screen mask and brightness uniformity from "
                                        "multiple projectors at the same time.  Please select only one projector at "
                                        "a time."}));
        for (const auto& message : messages.messages()) {
            EXPECT_EQ(message.kind, HVLWarningMessage);
            EXPECT_EQ(message.title, PlyraConstants::applicationName());
        }
    }
    // The log covers both selections, so this also shows that neither A nor B was read.
    EXPECT_EQ(log->count(L"WarpInterface", L"getWarpXmlFromProjector"), 0);
}

TEST_F(Download, ACancelledSlotQuestionReadsNothing) {
    select({L"A"});
    for (bool warp : {true, false}) {
        // Made anew on each pass, so that answered() tells of this download's question and not of
        // the one before.
        PlyraTest::ModalDialogAnswerer answerer("MemoryLocationDialog", PlyraTest::rejectDialog());
        EXPECT_FALSE(warp ? model.downloadAndApplyWarpFromSelectedProjector()
                          : model.downloadAndApplyBlendFromSelectedProjector());
        EXPECT_TRUE(answerer.answered());
    }
    // Cancelling is the user's choice and brings no warning, only a false result.
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(log->count(L"WarpInterface", L"getWarpXmlFromProjector"), 0);
    EXPECT_EQ(log->count(L"WarpInterface", L"getBlendXmlFromProjector"), 0);
}

TEST_F(Download, SlotsThatHoldNoLayerSayWhy) {
    struct Case {
        const char* name;
        bool warp;
        std::function<void(PlatformTesting::FakeScript&)> answer;
        const char* box;
    };
    // An empty reply and an empty blend element are different cases with different boxes. Failures
    // share one box per layer whatever the exception type, and the device's own words, such as
    // "<b>busy</b>", do not appear in it.
    const Case cases[] = {
        {"blend slot without data", false, [](auto& s) { s.returns(L"<whiteblend></whiteblend>"); },
         "The selected memory location has no data"},
        {"blend slot not available", false, [](auto& s) { s.returns(L""); },
         "The selected memory location is empty or currently not available"},
        {"warp read fails", true, [](auto& s) { s.throws(DeviceException(L"no answer")); },
         "Could not apply warp dowloaded from projector"},
        // JSON devices answer refusals, replies to other requests and junk with parse errors.
        {"warp read refused", true,
         [](auto& s) { s.throws(HalvaneParseException(L"Json response contained Error tag: <b>busy</b>")); },
         "Could not apply warp dowloaded from projector"},
        {"warp read fails otherwise", true, [](auto& s) { s.throws(std::runtime_error("bad_alloc")); },
         "Could not apply warp dowloaded from projector"},
        {"blend read fails", false, [](auto& s) { s.throws(DeviceException(L"no answer")); },
         "Could not apply blend downloaded from projector"},
        {"blend read refused", false,
         [](auto& s) { s.throws(HalvaneParseException(L"JSON response id didn't match")); },
         "Could not apply blend downloaded from projector"},
        {"empty warp slot", true, [](auto& s) { s.returns(L""); }, "The selected warp memory location is empty"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hook keeps its messages for the whole test; without this, the check for exactly one
        // box would also count those of earlier cases.
        messages.clear();
        // A projector of its own, whose slot answers only this case.
        const std::wstring uid = L"C" + std::to_wstring(n++);
        FakeDevice& device = addSoleSelectedProjector(uid);
        // Copied before the download and compared afterwards, to show that a failed read leaves
        // the set's warp as it was.
        const std::wstring warpBefore = copied(setOf(uid.c_str()), ProjectorLayer::Warp);
        // The reply is scripted on the method that this kind of download calls,
        // getWarpXmlFromProjector or getBlendXmlFromProjector.
        c.answer(device.script(L"WarpInterface", c.warp ? L"getWarpXmlFromProjector" : L"getBlendXmlFromProjector"));
        auto answerer = slotTwo();
        EXPECT_FALSE(c.warp ? model.downloadAndApplyWarpFromSelectedProjector()
                            : model.downloadAndApplyBlendFromSelectedProjector());
        EXPECT_TRUE(answerer.answered());
        // Compares the whole list, so a second box for the same failure would fail the test as
        // well.
        EXPECT_EQ(messages.texts(), std::vector<QString>{c.box});
        EXPECT_EQ(copied(setOf(uid.c_str()), ProjectorLayer::Warp), warpBefore);
    }
    // The log has run through all the cases; one entry with argument 2 proves that the slot picked
    // in the dialog is the one read.
    const auto reads = log->texts(L"WarpInterface");
    EXPECT_NE(std::find(reads.begin(), reads.end(), L"WarpInterface::getWarpXmlFromProjector(2)"), reads.end());
}

TEST_F(Download, AWarpOfTheSlotReplacesTheSetsWarp) {
    // Makes B's warp differ from the one A starts with. If both were alike, the comparison at the
    // end would hold even when nothing had been applied.
    setOf(L"B").getForwardMapRBF()->resample(nullptr, 4, 6);
    const std::wstring stored = copied(setOf(L"B"), ProjectorLayer::Warp);
    a->script(L"WarpInterface", L"getWarpXmlFromProjector").returns(stored);
    select({L"A"});
    // Created after the setup, so it counts the download's signals alone.
    QSignalSpy changed(&model, &PlyraModel::warpChanged);
    auto answerer = slotTwo();
    EXPECT_TRUE(model.downloadAndApplyWarpFromSelectedProjector());
    EXPECT_EQ(changed.count(), 1);
    // The downloaded text has to come out unchanged when the applied warp is copied again, so
    // reading and writing must agree.
    EXPECT_EQ(copied(setOf(L"A"), ProjectorLayer::Warp), stored);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Download, ABlendTakesItsMasksAndNamesWhatItTook) {
    // Gives B's mask a point, so that its text can be told from the untouched mask of a new
    // projector.
    setOf(L"B").getMask()->addPoint({50, 50}, 0, 0.5);
    const std::wstring blend = copied(setOf(L"B"), ProjectorLayer::Blend);
    const std::wstring mask = copied(setOf(L"B"), ProjectorLayer::Mask);
    struct Case {
        const char* name;
        std::wstring slot;
        std::vector<QString> status;
    };
    // The first slot wraps both layers in one Blend element and reports each, followed by a
    // summary. The second is the bare blend text: one status line, no summary, and the projector's
    // mask has to stay.
    const Case cases[] = {
        {"blend and mask",
         L"<Blend>\n" + blend + mask + L"</Blend>\n",
         {"Blend applied", "Mask applied", "Downloaded blend and mask"}},
        {"blend alone", blend, {"Blend applied"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring uid = L"D" + std::to_wstring(n++);
        FakeDevice& device = addSoleSelectedProjector(uid);
        const std::wstring maskBefore = copied(setOf(uid.c_str()), ProjectorLayer::Mask);
        // Cleared after the projector is added and its mask copied, so only texts sent by the
        // download are compared.
        status.clear();
        device.script(L"WarpInterface", L"getBlendXmlFromProjector").returns(c.slot);
        auto answerer = slotTwo();
        EXPECT_TRUE(model.downloadAndApplyBlendFromSelectedProjector());
        EXPECT_EQ(status, c.status);
        // More than one status text marks the case whose slot held a mask: B's mask is then
        // expected, otherwise the one copied before the download.
        EXPECT_EQ(copied(setOf(uid.c_str()), ProjectorLayer::Mask), c.status.size() > 1 ? mask : maskBefore);
    }
    EXPECT_TRUE(messages.messages().empty());
}
