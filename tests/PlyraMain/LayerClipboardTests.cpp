/*
 * Drives one PlyraModel holding two projectors: layers of set a are copied as XML text through the
 * system clipboard, and that text is applied to set b. Most results are judged by copying the
 * layer of b again and comparing strings, so the writer doubles as the probe for the reader. A
 * copy reports a status message of its own, so a test that checks the status list must clear it
 * after its copies and before the call it examines. Signals are counted by QSignalSpy, warnings
 * are recorded by a message hook, and the blend-mode dialog is answered by a scripted answerer.
 */
#include "ModelTestSupport.h"
#include "ModalDialogAnswerer.h"
#include "RecordingMessageHook.h"
#include "PlyraMain/shell/PastedLayerContext.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "Common/CriticalSectionLock.h"
#include "Common/XmlParse.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The model's layer clipboard: what a copy writes, how the appliers put a copied layer onto
// another set, their failures and reset branches, and the blend-mode question.

using namespace PlyraMainTest;
using PlyraControl::Set;

namespace {

// The members are built before the constructor body runs, so the message hook and the status list
// already exist when the projectors are added. The raw pointers are borrowed from the model's
// document and must not be deleted here.
class LayerClipboard : public ModelWorld {
protected:
    LayerClipboard() {
        model.addProjector(makeProjector(L"A", L"Left"));
        model.addProjector(makeProjector(L"B", L"Right"));
        configuration = model.document->getConfiguration().get();
        // The sets can be looked up only after addProjector; the UIDs are the first arguments
        // given to makeProjector.
        a = configuration->getSet(PlyraProjectorUID(L"A"));
        b = configuration->getSet(PlyraProjectorUID(L"B"));
        // There is no receiver object, so Qt runs the lambda directly in the emit. The status list
        // is therefore complete as soon as the model call returns.
        QObject::connect(&model, &PlyraModel::statusMessage, [this](const QString& text) { status.push_back(text); });
    }
    static std::wstring clipboard() { return QGuiApplication::clipboard()->text().toStdWString(); }
    /// The layer's text as a copy writes it.
    std::wstring copied(Set& set, ProjectorLayer layer) {
        // Overwrites the clipboard and adds a status text that begins with "Layer". A copy that
        // fails leaves the earlier text in place, so this helper suits only layers that the set
        // can write.
        model.setClipboardTextFromLayer(set, layer, "Layer");
        return clipboard();
    }
    std::vector<QString> boxTexts() const { return messages.texts(); }

    PlyraModel model;
    PlyraControl::Configuration* configuration = nullptr;
    Set* a = nullptr;
    Set* b = nullptr;
    // Status texts in the order they were emitted; nothing empties the list except a test's own
    // clear().
    std::vector<QString> status;
    PlyraTest::RecordingMessageHook messages;
};

// Text without a line break comes back whole, since find then gives npos and substr(0, npos) takes
// everything. "<Mask>\n\t<Curve/>" gives "<Mask>".
std::wstring firstLine(const std::wstring& text) {
    return text.substr(0, text.find(L'\n'));
}

}  // namespace

TEST_F(LayerClipboard, CopiesEachLayerAsItsStandAloneElement) {
    // The name is used twice: as the start of the status text and as the layer string the reader
    // must report. It keeps its spaces, while the element name has none, as with "Blend Mask" and
    // <BlendMask>.
    struct Case {
        ProjectorLayer layer;
        const char* name;
        const wchar_t* firstLine;
    };
    // The attributes are those of untouched projectors, so a changed default, such as a
    // GlobalIntensity other than 1, fails here. The warp root alone carries no width and height.
    const Case cases[] = {
        {ProjectorLayer::Warp, "Warp", L"<RBFWarp version='2.10.0'>"},
        {ProjectorLayer::Blend, "Blend", L"<BlendInfo width='1920' height='1200' version='2.10.0' mode='No Blend'>"},
        {ProjectorLayer::Mask, "Mask", L"<Mask width='1920' height='1200' version='2.10.0'>"},
        {ProjectorLayer::BlendMask, "Blend Mask", L"<BlendMask width='1920' height='1200' version='2.10.0'>"},
        {ProjectorLayer::MapperMask, "Mapper Mask", L"<MapperMask width='1920' height='1200' version='2.10.0'>"},
        {ProjectorLayer::ScreenMask, "Screen Mask", L"<ScreenMask width='1920' height='1200' version='2.10.0'>"},
        {ProjectorLayer::BrightnessUniformity, "Brightness Uniformity",
         L"<BrightnessUniformity GlobalIntensity='1' BoundaryMode='false' CircleDiameter='5' width='1920' "
         L"height='1200' version='2.10.0'>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status.clear();
        // Called directly and not through copied(), because the status text must carry this case's
        // name.
        model.setClipboardTextFromLayer(*a, c.layer, c.name);
        const std::wstring text = clipboard();
        EXPECT_EQ(firstLine(text), c.firstLine);
        // Lines end in a bare line feed, on every platform.
        EXPECT_EQ(text.find(L'\r'), std::wstring::npos);
        // back() on an empty string is undefined, so an empty text has to end the test here.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), L'\n');
        // Every line between the root's start and end tags is indented by tabs.
        EXPECT_EQ(text.substr(text.find(L'\n') + 1, 1), L"\t");
        ASSERT_EQ(status.size(), 1u);
        EXPECT_EQ(status[0], QString(c.name) + " copied successfully");
        // The reader takes what the writer wrote.
        const auto pasted = PastedLayerContext::create(text);
        // A null result would be dereferenced below, hence ASSERT.
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->layer(), c.layer);
        EXPECT_EQ(pasted->fileVersion().toString(), "2.10.0");
        EXPECT_EQ(pasted->layerString(), QString(c.name).toStdWString());
    }
}

// A copy that yields no text must report failure and must not blank what the user had on the
// clipboard.
TEST_F(LayerClipboard, ACopyWithoutTextLeavesTheClipboardAsItWas) {
    const std::unique_ptr<Set> mesh = setWithMeshWarp(*a);
    ASSERT_NE(mesh, nullptr);
    // Makes sure of the precondition: with no RBF map in the set there is no RBFWarp element to
    // write.
    ASSERT_EQ(mesh->getForwardMapRBF(), nullptr);
    struct Case {
        Set* set;
        ProjectorLayer layer;
        const char* name;
    };
    // Two different reasons for having no text: a warp layer whose set holds a mesh, and the
    // Identify layer on an ordinary set.
    const Case cases[] = {{mesh.get(), ProjectorLayer::Warp, "Warp"}, {a, ProjectorLayer::Identify, "Identify"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status.clear();
        // The marker is set again for each case, so text left by an earlier one cannot pass for an
        // untouched clipboard.
        QGuiApplication::clipboard()->setText("kept");
        model.setClipboardTextFromLayer(*c.set, c.layer, c.name);
        EXPECT_EQ(clipboard(), L"kept");
        EXPECT_EQ(status, std::vector<QString>{QString(c.name) + " copy failed"});
    }
}

TEST_F(LayerClipboard, AppliersPutACopiedLayerOntoAnotherSet) {
    using Apply = std::function<bool(PlyraModel&, Set&, const std::wstring&)>;
    // One row holds how to alter the source, the applier, the signal it must emit and the status
    // it must report. The lambdas bring appliers with different parameters to one signature, as
    // the mask appliers also take the tag to look for. Blend has no row because its applier may
    // open a dialog; later tests cover it.
    struct Case {
        ProjectorLayer layer;
        std::function<void(Set&)> change;
        Apply apply;
        void (PlyraModel::*signal)();
        const char* applied;
    };
    const auto addMaskPoint = [](Mask* mask) { mask->addPoint({100, 40}, 0, 0.25); };
    const Case cases[] = {
        {ProjectorLayer::Warp, [](Set& s) { s.getForwardMapRBF()->resample(nullptr, 4, 5); },
         [](PlyraModel& m, Set& s, const std::wstring& t) { return m.applyWarpFromWarpXML(s, t); },
         &PlyraModel::warpChanged, "Warp applied"},
        {ProjectorLayer::Mask, [&](Set& s) { addMaskPoint(s.getMask()); },
         [](PlyraModel& m, Set& s, const std::wstring& t) { return m.applyMaskFromBlendXML(s, t, L"Mask"); },
         &PlyraModel::maskChanged, "Mask applied"},
        {ProjectorLayer::BlendMask, [&](Set& s) { addMaskPoint(s.getBlendMask()); },
         [](PlyraModel& m, Set& s, const std::wstring& t) { return m.applyBlendMaskFromBlendXML(s, t, L"BlendMask"); },
         &PlyraModel::blendMaskChanged, "Blend Mask applied"},
        {ProjectorLayer::MapperMask, [&](Set& s) { addMaskPoint(s.getMapperMask()); },
         [](PlyraModel& m, Set& s, const std::wstring& t) {
             return m.applyMapperMaskFromBlendXML(s, t, L"MapperMask");
         },
         &PlyraModel::mapperMaskChanged, "Mapper Mask applied"},
        {ProjectorLayer::ScreenMask, [&](Set& s) { addMaskPoint(s.getScreenMask()); },
         [](PlyraModel& m, Set& s, const std::wstring& t) {
             return m.applyScreenMaskFromBlendXML(s, t, L"ScreenMask");
         },
         &PlyraModel::screenMaskChanged, "Screen Mask applied"},
        {ProjectorLayer::BrightnessUniformity, [](Set& s) { s.getBrightnessUniformity()->setGlobalIntensity(0.5f); },
         [](PlyraModel& m, Set& s, const std::wstring& t) { return m.applyBrightnessUniformityFromBlendXML(s, t); },
         &PlyraModel::BUChanged, "BU applied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PastedLayerContext::layerString(c.layer));
        // Only a is altered, so b still has its defaults when the text arrives.
        c.change(*a);
        const std::wstring source = copied(*a, c.layer);
        // If both sets already wrote the same text, the comparison at the end of the loop would
        // pass even when the applier did nothing.
        ASSERT_NE(copied(*b, c.layer), source);
        // The two copies above have each added a status text, which would break the exact
        // comparison below.
        status.clear();
        QSignalSpy changed(&model, c.signal);
        EXPECT_TRUE(c.apply(model, *b, source));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(status, std::vector<QString>{c.applied});
        // Must follow the status check, since this copy adds another status text.
        EXPECT_EQ(copied(*b, c.layer), source);
    }
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(LayerClipboard, AMaskOfOneKindPastesIntoAnother) {
    a->getBlendMask()->addPoint({300, 20}, 0, 0.75);
    const auto pasted = PastedLayerContext::create(copied(*a, ProjectorLayer::BlendMask));
    ASSERT_NE(pasted, nullptr);
    // The pasted layer remembers the tag of its source, which lets the reader find the points
    // although the target is a screen mask.
    EXPECT_EQ(pasted->maskTagName(), L"BlendMask");
    // Taken to show that the paste goes to the requested layer and leaves alone the layer of b
    // that shares the source's tag.
    const std::wstring blendMaskBefore = copied(*b, ProjectorLayer::BlendMask);
    status.clear();
    QSignalSpy changed(&model, &PlyraModel::screenMaskChanged);

    EXPECT_TRUE(model.applyPastedLayer(*b, ProjectorLayer::ScreenMask, *pasted));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(status, std::vector<QString>{"Screen Mask applied"});
    // The points are compared by value because getCtrlPts yields pointers, which differ between
    // two masks. The copied texts cannot be compared either, as their root tags differ.
    std::vector<Point<double, 2>> expected, taken;
    for (const auto* p : a->getBlendMask()->getCtrlPts())
        expected.push_back(*p);
    for (const auto* p : b->getScreenMask()->getCtrlPts())
        taken.push_back(*p);
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(copied(*b, ProjectorLayer::BlendMask), blendMaskBefore);
}

TEST_F(LayerClipboard, UnreadableTextShowsItsBoxAndChangesNothing) {
    // A known mode, so that the last check can show that no refused text switched it.
    configuration->setBlendMode(BlendModeManual);
    const std::unique_ptr<Set> mesh = setWithMeshWarp(*b);
    ASSERT_NE(mesh, nullptr);
    // Valid text taken from a: the "warp onto a mesh" case fails because of its target and not
    // because of the XML.
    const std::wstring goodWarp = copied(*a, ProjectorLayer::Warp);
    struct Case {
        const char* name;
        ProjectorLayer layer;
        // Each closure binds its own target set, so one case can aim at the mesh set while the
        // others aim at b.
        std::function<bool()> apply;
        const char* box;
    };
    const Case cases[] = {
        {"malformed warp", ProjectorLayer::Warp,
         [&] { return model.applyWarpFromWarpXML(*b, L"<RBFWarp><RadialBasisFunction rows='x'/></RBFWarp>"); },
         "Could not apply warp"},
        {"warp onto a mesh", ProjectorLayer::Warp, [&] { return model.applyWarpFromWarpXML(*mesh, goodWarp); },
         "Could not apply warp"},
        {"unparsable blend", ProjectorLayer::Blend,
         [&] { return model.applyBlendFromBlendXML(*b, L"<BlendInfo mode='Manual'><EdgeBlend>"); },
         "Could not apply blend to projector"},
        {"unparsable mask", ProjectorLayer::Mask,
         [&] { return model.applyMaskFromBlendXML(*b, L"<Mask width='1'><Curve>", L"Mask"); }, "Could not apply mask"},
        {"unparsable blend mask", ProjectorLayer::BlendMask,
         [&] { return model.applyBlendMaskFromBlendXML(*b, L"<BlendMask", L"BlendMask"); },
         "Could not apply blend mask"},
        {"unparsable mapper mask", ProjectorLayer::MapperMask,
         [&] { return model.applyMapperMaskFromBlendXML(*b, L"<MapperMask", L"MapperMask"); },
         "Could not apply mapper mask"},
        {"unparsable screen mask", ProjectorLayer::ScreenMask,
         [&] { return model.applyScreenMaskFromBlendXML(*b, L"<ScreenMask", L"ScreenMask"); },
         "Could not apply screen mask"},
        {"unparsable brightness", ProjectorLayer::BrightnessUniformity,
         [&] { return model.applyBrightnessUniformityFromBlendXML(*b, L"<BrightnessUniformity"); },
         "Could not apply BU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        status.clear();
        const std::wstring before = copied(*b, c.layer);
        // The copy just made has reported success; without this second clear the empty-status
        // check would fail.
        status.clear();
        EXPECT_FALSE(c.apply());
        // Exactly one box per failure, and ASSERT because the lines below index the first entry.
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].kind, HVLWarningMessage);
        EXPECT_EQ(messages.messages()[0].title, PlyraConstants::applicationName());
        EXPECT_EQ(messages.messages()[0].text, c.box);
        EXPECT_TRUE(status.empty());
        EXPECT_EQ(copied(*b, c.layer), before);
    }
    EXPECT_EQ(configuration->getBlendMode(), BlendModeManual);
}

// Well-formed text that lacks the wanted element differs from unparsable text: the layer returns
// to its defaults and its signal fires once, yet the applier returns false and shows no box.
// Callers cannot read false as "nothing changed".
TEST_F(LayerClipboard, TextWithoutTheElementResetsTheLayer) {
    struct Case {
        const char* name;
        ProjectorLayer layer;
        std::function<void()> change;
        std::function<bool()> apply;
        void (PlyraModel::*signal)();
    };
    // Taken before the loop and read after it, so the test also relies on the reset keeping the
    // same Mask object.
    Mask* blendMask = b->getBlendMask();
    const Case cases[] = {
        {"blend", ProjectorLayer::Blend,
         [&] {
             b->getBlend()->setBlend(L"<BlendInfo><SphericalFOVLeft>-50</SphericalFOVLeft></BlendInfo>",
                                     BlendModeSpherical);
         },
         [&] { return model.applyBlendFromBlendXML(*b, L"<Mask/>"); }, &PlyraModel::blendChanged},
        {"blend mask", ProjectorLayer::BlendMask,
         [&] {
             blendMask->addPoint({10, 10}, 1, 0.5);
             blendMask->setInverted(true);
         },
         [&] { return model.applyBlendMaskFromBlendXML(*b, L"<Mask/>", L"BlendMask"); }, &PlyraModel::blendMaskChanged},
        {"brightness", ProjectorLayer::BrightnessUniformity,
         [&] { b->getBrightnessUniformity()->setGlobalIntensity(0.25f); },
         [&] { return model.applyBrightnessUniformityFromBlendXML(*b, L"<Mask/>"); }, &PlyraModel::BUChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The baseline is what b writes before the change, so no default values need to be spelled
        // out here.
        const std::wstring fresh = copied(*b, c.layer);
        c.change();
        // Proves that the change shows up in the text; otherwise the reset could not be observed.
        ASSERT_NE(copied(*b, c.layer), fresh);
        QSignalSpy changed(&model, c.signal);
        EXPECT_FALSE(c.apply());
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(copied(*b, c.layer), fresh);
    }
    EXPECT_FALSE(blendMask->getInverted());
    // Presence of the element is enough, even when it is empty, and a tag that merely starts the
    // same way does not count.
    EXPECT_TRUE(PlyraModel::blendXMLHasBrightnessUniformityData(L"<BrightnessUniformity/>"));
    EXPECT_FALSE(PlyraModel::blendXMLHasBrightnessUniformityData(L"<Brightness/>"));
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(LayerClipboard, ABlendOfAnotherModeAsksFirst) {
    configuration->setBlendMode(BlendModeManual);
    // The mode attribute holds the display name: "Fields of View" is read as BlendModeSpherical,
    // as the check after the accepted dialog shows. It differs from the Manual mode set above,
    // which is what triggers the question.
    const std::wstring spherical =
        L"<BlendInfo width='1920' height='1200' version='2.10.0' mode='Fields of View'>\n"
        L"\t<SphericalYaw>5</SphericalYaw>\n\t<SphericalFOVLeft>-45</SphericalFOVLeft>\n</BlendInfo>\n";
    const std::wstring before = copied(*b, ProjectorLayer::Blend);
    // One spy spans both halves: the count stays 0 after the rejection and is 1 after the
    // acceptance.
    QSignalSpy changed(&model, &PlyraModel::blendChanged);
    {
        // The answerer has to exist before the call, because a modal dialog blocks
        // applyBlendFromBlendXML until something closes it. The braces end this answerer before
        // the next one starts.
        PlyraTest::ModalDialogAnswerer answerer("ProjectorApplicationDialog", PlyraTest::rejectDialog());
        EXPECT_FALSE(model.applyBlendFromBlendXML(*b, spherical));
        // Shows that the false above came from the rejected dialog and not from some other
        // refusal.
        EXPECT_TRUE(answerer.answered());
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(configuration->getBlendMode(), BlendModeManual);
    EXPECT_EQ(copied(*b, ProjectorLayer::Blend), before);

    status.clear();
    {
        PlyraTest::ModalDialogAnswerer answerer("ProjectorApplicationDialog",
                                                PlyraTest::clickButton("cmdLnkBtnApplyAndSwitch"));
        EXPECT_TRUE(model.applyBlendFromBlendXML(*b, spherical));
        EXPECT_TRUE(answerer.answered());
    }
    // Accepting switches the mode of the whole configuration, not just the blend of b.
    EXPECT_EQ(configuration->getBlendMode(), BlendModeSpherical);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(status, std::vector<QString>{"Blend applied"});
    EXPECT_NE(copied(*b, ProjectorLayer::Blend).find(L"<SphericalFOVLeft>-45</SphericalFOVLeft>"), std::wstring::npos);
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(LayerClipboard, StressPastedBlendsReplaceTheEdgeBlendsUnderTheBlendLockWhileAReaderWalksThem) {
    // With both sets in one configuration, the text copied from a names the current mode, so no
    // modal dialog stops the loop.
    configuration->setBlendMode(BlendModeManual);
    a->getBlend()->addEdgeBlend(std::make_unique<EdgeBlend>(1920, 1200));
    a->getBlend()->addEdgeBlend(std::make_unique<EdgeBlend>(1920, 1200));
    const std::wstring twoEdgeBlends = copied(*a, ProjectorLayer::Blend);
    // The last ASSERT before the thread starts. A fatal failure later would return past join(),
    // and destroying a joinable std::thread terminates the program.
    ASSERT_NE(twoEdgeBlends.find(L"EdgeBlend"), std::wstring::npos);

    // The reader walks the edge blends as the blend calculation and the renderers do.
    std::atomic<bool> done{false};
    std::atomic<long> walked{0};
    std::thread reader([&] {
        while (!done.load()) {
            // Held for one walk and released at the end of each pass, so the applying thread gets
            // its turn.
            const std::lock_guard<CriticalSectionLock> held(*configuration->getBlendLock());
            const ::Blend& blend = *b->getBlend();
            std::size_t points = 0;
            // The count and the pointers are read under the same hold of the lock. If a paste
            // replaced the edge blends between the two, getEdgeBlend(i) could hand out a freed
            // object.
            for (int i = 0; i < blend.getNumEdgeBlends(); ++i)
                points += blend.getEdgeBlend(i)->getWhiteCtrlPts().size();
            walked.fetch_add(static_cast<long>(points));
        }
    });
    int applied = 0;
    for (int round = 0; round < 40; ++round) {
        applied += model.applyBlendFromBlendXML(*b, twoEdgeBlends) ? 1 : 0;
        // Resets after rounds 1, 5, 9 and so on up to 37. The last round, 39, leaves remainder 3,
        // so the loop ends with the two pasted edge blends in place. The result of the reset is
        // not counted in applied.
        if (round % 4 == 1)
            model.applyBlendFromBlendXML(*b, L"<Mask/>");  // no blend in the text: the blend is reset
    }
    // Must come before join(), or the reader would loop for ever.
    done = true;
    reader.join();
    EXPECT_EQ(applied, 40);
    // Read without the lock, which is fine once the reader has been joined. Two, not more, shows
    // that a paste replaces the earlier edge blends instead of adding to them.
    EXPECT_EQ(b->getBlend()->getNumEdgeBlends(), 2);
    EXPECT_TRUE(boxTexts().empty());
}
