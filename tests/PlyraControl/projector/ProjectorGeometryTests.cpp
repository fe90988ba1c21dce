/*
 * Checks what a projector sends to its device when it saves or previews warps, blends, masks,
 * uniformity and black levels. A fixture binds a projector to a scripted device and turns each
 * geometry call into a line of text, in which every proxy is shown by the layer it came from; the
 * tests compare these lines with expected sequences. Further tests cover the refusals and their
 * order relative to the tiling step, failing devices, and proxies prepared in advance, which a
 * later save takes over. Binding a device itself causes logged calls, so the log is cleared after
 * a bind and before anything is compared.
 */
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/document/Set.h"
#include "Testing/FakeDevice.h"
#include "Devices/Images.h"
#include "Devices/Proxies.h"
#include "Communicator/DeviceException.h"
#include "Common/Utf.h"
#include "LogCapture.h"
#include "WarpTestSupport.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <vector>

using PlatformTesting::FakeArgs;
using PlatformTesting::FakeDevice;
using PlatformTesting::FakeInterface;
using PlyraControl::MemoryLocation;
using PlyraControl::Set;

namespace {

// Projector and sets share this size, since a set of another size is refused with
// ResolutionMismatch.
const Point<int, 2> kSize{320, 200};

class TestProjector : public PlyraProjector {
public:
    explicit TestProjector(Point<int, 2> size) : PlyraProjector(L"", size) {}
};

// A set that can lack its warp, its mask or its blend.
class PartialSet : public Set {
public:
    // The base set is built complete in every case; the flags only make the getters answer null,
    // so one missing layer can be tested on an otherwise valid set.
    PartialSet(bool warp, bool mask, bool blend)
        : Set(PlyraProjectorUID(L"P"), kSize, L"Left", {3, 3}), m_warp(warp), m_mask(mask), m_blend(blend) {}
    ForwardMap* getForwardMap() const override { return m_warp ? Set::getForwardMap() : nullptr; }
    Mask* getMask() const override { return m_mask ? Set::getMask() : nullptr; }
    Blend* getBlend() const override { return m_blend ? Set::getBlend() : nullptr; }

private:
    bool m_warp, m_mask, m_blend;
};

// What a proxy handed to the device is: which layer of the set it was made from.
std::wstring blendLayer(const BlendProxy* proxy) {
    if (!proxy)
        return L"null";
    if (const auto* mask = dynamic_cast<const MaskObjectProxy*>(proxy)) {
        // There is no default branch, so a mask type not listed here leaves the switch and is
        // judged by the tests below.
        switch (mask->getSnapshot().getType()) {
        case Mask::ProjectorMask: return L"mask";
        case Mask::ScreenMask: return L"screenMask";
        case Mask::MapperMask: return L"mapperMask";
        case Mask::BlendMask: return L"blendMask";
        }
    }
    if (dynamic_cast<const BrightnessUniformityProxy*>(proxy))
        return L"uniformity";
    if (dynamic_cast<const BlendObjectProxy*>(proxy)) {
        // The same proxy class carries a set's blend and a uniform fill; only the former has XML.
        // A fill is described by its size and one lattice value cut to an integer, so a 320 x 200
        // image of ones reads as constant(320x200,1).
        if (!proxy->getXml().empty())
            return L"blend";
        const GrayscaleImage* image = proxy->getImage();
        return L"constant(" + std::to_wstring(image->getHSize()) + L"x" + std::to_wstring(image->getVSize()) + L"," +
               std::to_wstring(static_cast<int>(image->getLatticeValue(10, 10))) + L")";
    }
    return L"other";
}

// The pointer form of any_cast gives null unless the stored type matches exactly, so each kind is
// tried in turn. A proxy stored under a derived pointer type would not match its base and would
// show up as "?", which makes the comparison fail visibly.
std::wstring argumentText(const std::any& argument) {
    if (const int* i = std::any_cast<int>(&argument))
        return std::to_wstring(*i);
    if (const bool* b = std::any_cast<bool>(&argument))
        return *b ? L"true" : L"false";
    if (MeshProxy* const* mesh = std::any_cast<MeshProxy*>(&argument))
        return *mesh ? L"mesh(" + (*mesh)->getProxyName() + L")" : L"null";
    if (BlendProxy* const* blend = std::any_cast<BlendProxy*>(&argument))
        return blendLayer(*blend);
    if (BlackLevelProxy* const* level = std::any_cast<BlackLevelProxy*>(&argument))
        return *level ? L"blackLevel(" + (*level)->getName() + L")" : L"null";
    return L"?";
}

// A projector of 320 x 200 on a device with every geometry interface; each geometry call the
// device receives is written down with the layer each proxy came from.
class ProjectorGeometry : public ::testing::Test {
protected:
    ProjectorGeometry() : device(config()) {}

    // Static because it runs in the constructor's initializer list, before the fixture's other
    // members exist.
    static FakeDevice::Config config() {
        FakeDevice::Config c;
        c.uid = L"Dev";
        c.with({FakeInterface::Warp, FakeInterface::Blending, FakeInterface::Masking, FakeInterface::BlackLevel,
                FakeInterface::Tiling});
        return c;
    }

    void SetUp() override {
        projector.setDevice(&device, nullptr);  // warp slots (1, 4)
        // Drops the calls made while binding; otherwise the log would hold more entries than the
        // recorder and calls() would report a mismatch.
        device.log().clear();
        // Tiling counts as switched on by default. The recorder attached below adds to this answer
        // and does not replace it, which is why the warp tests see getEnabled followed by
        // setEnabled(false).
        device.script(L"TilingInterface", L"getEnabled").returns(true);
        const std::pair<const wchar_t*, std::vector<const wchar_t*>> operations[] = {
            {L"WarpInterface", {L"saveWarp", L"saveAll", L"previewWarp", L"previewAll", L"getBlendNamesAndLocations"}},
            {L"BlendingInterface", {L"saveBlend", L"saveUniformity", L"previewBlend", L"previewUniformity"}},
            {L"MaskingInterface", {L"saveMask", L"previewMask"}},
            {L"BlackLevelInterface", {L"saveBlacklevel", L"previewBlacklevel"}},
            {L"TilingInterface", {L"getEnabled", L"setEnabled"}},
        };
        for (const auto& [interface, names] : operations)
            for (const wchar_t* name : names) {
                const std::wstring call = std::wstring(interface) + L"::" + name;
                // The call name is captured by value because it is local to the loop body, while
                // received is reached through the fixture, which owns the device and so exists as
                // long as the handler can run.
                device.script(interface, name).onCall([this, call](const FakeArgs& args) {
                    std::wstring text = call + L"(";
                    for (size_t i = 0; i < args.size(); ++i)
                        text += (i ? L", " : L"") + argumentText(args[i]);
                    received.push_back(text + L")");
                });
            }
    }

    // What the device received; every call it logged must have been written down.
    std::vector<std::wstring> calls() {
        // The recorder sees only the operations listed in SetUp, the log sees everything.
        // Comparing the two counts exposes a call that a test would otherwise miss.
        EXPECT_EQ(device.log().calls().size(), received.size()) << "a call outside the geometry interfaces";
        return received;
    }
    // Both records must be emptied together, or the count comparison in calls() fails.
    void forget() {
        device.log().clear();
        received.clear();
    }

    // Declared before the projector, hence destroyed after it: the projector is bound to a bare
    // pointer with no manager and never outlives its device.
    FakeDevice device;
    TestProjector projector{kSize};
    // The set's identifier P differs from the device's Dev, and the saves still go through, so no
    // match between the two is demanded.
    Set set{PlyraProjectorUID(L"P"), kSize, L"Left", {3, 3}};
    // The three slots differ on purpose: in the expected texts 2 is the warp slot, 3 the blend
    // slot and 4 the black-level slot, so a mix-up becomes visible. The name has a non-ASCII
    // letter to show that it reaches the proxies unchanged.
    const MemoryLocation location{2, 3, 4, L"B\u00fchne"};
    std::vector<std::wstring> received;
};

// The kind of the PlyraException `call` raises; its message must be empty.
int plyraKindOf(const std::function<void()>& call) {
    const auto [kind, message] = WarpTest::plyraErrorOf(call);
    EXPECT_EQ(message, L"");
    return kind;
}

// What a warp save or preview does first while tiling is on: ask, then switch it off.
const wchar_t* const kTilingOff[] = {L"TilingInterface::getEnabled()", L"TilingInterface::setEnabled(false)"};

}  // namespace

TEST_F(ProjectorGeometry, EachSaveAndPreviewSendsItsLayersInOrder) {
    struct Case {
        const char* name;
        std::function<void()> call;
        std::vector<std::wstring> expected;
    };
    // The argument order common to most calls: mesh, mask, screen mask, blend, uniformity.
    const std::wstring all = L"mesh(B\u00fchne), mask, screenMask, blend, uniformity";
    // Some calls differ from the pattern. saveWarp sends only the mesh, while previewWarp sends
    // all layers. saveBlend reads the stored blend names before and after storing. The calls for
    // everything pass the blend slot five times, end in a null argument and leave tiling alone.
    // The black-level slot is used only by the black-level calls.
    const Case cases[] = {
        {"saveWarp",
         [&] { projector.saveWarp(location, set, false); },
         {kTilingOff[0], kTilingOff[1], L"WarpInterface::saveWarp(2, mesh(B\u00fchne), false)"}},
        {"saveAll",
         [&] { projector.saveAll(location, set, false); },
         {L"WarpInterface::saveAll(2, 3, 3, 3, 3, 3, " + all + L", null)"}},
        {"saveBlend",
         [&] { projector.saveBlend(location, set, false); },
         {L"WarpInterface::getBlendNamesAndLocations()", L"BlendingInterface::saveBlend(3, " + all + L")",
          L"WarpInterface::getBlendNamesAndLocations()"}},
        {"saveMasking",
         [&] { projector.saveMasking(location, set, false); },
         {L"MaskingInterface::saveMask(3, " + all + L")"}},
        {"saveUniformity",
         [&] { projector.saveUniformity(location, set, false); },
         {L"BlendingInterface::saveUniformity(3, " + all + L")"}},
        {"saveBlackLevelBlend",
         [&] { projector.saveBlackLevelBlend(location, set, false); },
         {L"BlackLevelInterface::saveBlacklevel(4, blackLevel(B\u00fchne))"}},
        {"previewWarp",
         [&] { projector.previewWarp(location, set); },
         {kTilingOff[0], kTilingOff[1], L"WarpInterface::previewWarp(2, " + all + L")"}},
        {"previewAll",
         [&] { projector.previewAll(location, set); },
         {L"WarpInterface::previewAll(2, 3, 3, 3, 3, 3, " + all + L", null)"}},
        {"previewBlend",
         [&] { projector.previewBlend(location, set); },
         {L"BlendingInterface::previewBlend(3, " + all + L")"}},
        {"previewMasking",
         [&] { projector.previewMasking(location, set); },
         {L"MaskingInterface::previewMask(3, " + all + L")"}},
        {"previewUniformity",
         [&] { projector.previewUniformity(location, set); },
         {L"BlendingInterface::previewUniformity(3, " + all + L")"}},
        {"previewBlackLevel",
         [&] { projector.previewBlackLevel(location, set); },
         {L"BlackLevelInterface::previewBlacklevel(4, blackLevel(B\u00fchne))"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        c.call();
        EXPECT_EQ(calls(), c.expected);
    }
}

TEST_F(ProjectorGeometry, TilingThatCannotBeAskedOrIsOffIsLeftAlone) {
    // The reset also removes the recorder attached in SetUp, so getEnabled no longer appears in
    // received. The device's own log is therefore read here instead of calls(), whose count check
    // would fail.
    device.script(L"TilingInterface", L"getEnabled").reset();
    device.script(L"TilingInterface", L"getEnabled").returns(false);
    projector.saveWarp(location, set, false);
    EXPECT_EQ(device.log().texts(L"TilingInterface"), (std::vector<std::wstring>{L"TilingInterface::getEnabled()"}));

    forget();
    device.script(L"TilingInterface", L"getEnabled").reset();
    // A device that cannot say whether tiling is on must not block the warp: the exception ends as
    // a warning and the preview is still sent.
    device.script(L"TilingInterface", L"getEnabled").throws(DeviceException(L"no answer"));
    PlyraTest::LogCapture warnings("Plyra.PlyraControl.PlyraProjector");
    projector.previewWarp(location, set);
    EXPECT_EQ(device.log().count(L"WarpInterface", L"previewWarp"), 1);
    EXPECT_TRUE(warnings.contains("no answer"));
}

TEST_F(ProjectorGeometry, FailedStoresRaiseDeviceExceptionsAndPreviewAllAnswersTheCode) {
    // Nonzero answers of either sign count as failures of a store, and the number is put into the
    // message. previewAll does not throw but hands the code to its caller.
    device.script(L"WarpInterface", L"saveWarp").returns(3);
    device.script(L"WarpInterface", L"saveAll").returns(-7);
    device.script(L"WarpInterface", L"previewAll").returns(9);
    const std::pair<std::function<void()>, const wchar_t*> failures[] = {
        {[&] { projector.saveWarp(location, set, false); }, L"Failed to save warp (3)"},
        {[&] { projector.saveAll(location, set, false); }, L"Failed to save all (-7)"},
    };
    for (const auto& [call, message] : failures) {
        try {
            call();
            ADD_FAILURE() << "no failure for " << Common::wideToUtf8(message);
        } catch (const DeviceException& e) {
            EXPECT_EQ(e.getMessage(), message);
            // The exception carries the place where it was raised, so file and line must point
            // into the geometry source and not into this test.
            EXPECT_GT(e.getLine(), 0);
            EXPECT_NE(e.getFile().find("PlyraProjectorGeometry.cpp"), std::string::npos);
        }
    }
    EXPECT_EQ(projector.previewAll(location, set), 9);
}

TEST_F(ProjectorGeometry, RefusedRequestsSendNothing) {
    // The device's range is 1 to 4, so 9 is out of range. Each location has a single wrong entry,
    // which ties a refusal to that one check.
    const MemoryLocation badWarpSlot{9, 3, 4, L"Show"};
    const MemoryLocation badBlendSlot{2, 9, 4, L"Show"};
    const MemoryLocation badBlackLevelSlot{2, 3, 9, L"Show"};
    const MemoryLocation unnamed{2, 3, 4, L""};
    const PartialSet noWarp(false, true, true);
    const PartialSet noMask(true, false, true);
    const PartialSet noBlend(true, true, false);
    TestProjector unbound(kSize);
    FakeDevice::Config bare;
    // Binding this device succeeds; only the operations that need a missing interface are refused.
    bare.with({FakeInterface::Warp});  // no blending, masking or black-level interface
    FakeDevice warpOnly(bare);
    TestProjector onWarpOnly(kSize);
    onWarpOnly.setDevice(&warpOnly, nullptr);
    warpOnly.log().clear();

    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // Each row violates one precondition. Black levels on the device without that interface are
    // absent from the list because they succeed silently, which has a test of its own.
    const Case cases[] = {
        {"no device", [&] { unbound.saveWarp(location, set, false); }},
        {"no device, all", [&] { unbound.previewAll(location, set); }},
        {"no device, black level", [&] { unbound.saveBlackLevelBlend(location, set, false); }},
        {"warp slot", [&] { projector.saveWarp(badWarpSlot, set, false); }},
        {"warp slot of all", [&] { projector.saveAll(badWarpSlot, set, false); }},
        {"blend slot of all", [&] { projector.saveAll(badBlendSlot, set, false); }},
        {"blend slot", [&] { projector.saveBlend(badBlendSlot, set, false); }},
        {"blend slot of a preview", [&] { projector.previewMasking(badBlendSlot, set); }},
        {"black-level slot", [&] { projector.saveBlackLevelBlend(badBlackLevelSlot, set, false); }},
        {"black-level slot of a preview", [&] { projector.previewBlackLevel(badBlackLevelSlot, set); }},
        {"no name", [&] { projector.previewWarp(unnamed, set); }},
        {"no warp", [&] { projector.saveWarp(location, noWarp, false); }},
        {"no warp for a blend", [&] { projector.saveUniformity(location, noWarp, false); }},
        {"no warp for a black level", [&] { projector.previewBlackLevel(location, noWarp); }},
        {"no mask for all", [&] { projector.saveAll(location, noMask, false); }},
        {"no mask for a preview of all", [&] { projector.previewAll(location, noMask); }},
        {"no blend", [&] { projector.saveBlend(location, noBlend, false); }},
        {"no blending interface", [&] { onWarpOnly.saveBlend(location, set, false); }},
        {"no masking interface", [&] { onWarpOnly.previewMasking(location, set); }},
        {"no blending interface, preview", [&] { onWarpOnly.previewUniformity(location, set); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plyraKindOf(c.call), PlyraException::InvalidArgument);
    }
    // Checked once after all rows, so not even a tiling query may have gone out: device, slot,
    // name and missing layers are all examined before the first call to the device.
    EXPECT_TRUE(device.log().calls().empty());
    EXPECT_TRUE(warpOnly.log().calls().empty());
}

TEST_F(ProjectorGeometry, AWarpOfAnotherSizeIsRefusedAfterTheTilingStep) {
    // 640 against the set's 320 differs in width only, which is enough for a mismatch.
    TestProjector wider({640, 200});
    wider.setDevice(&device, nullptr);
    struct Case {
        const char* name;
        std::function<void()> call;
        bool tiling;
    };
    // The size is compared while the mesh is being prepared, and for the two warp operations that
    // comes after tiling was switched off. The refusal therefore leaves tiling off there, while
    // the other operations touch nothing.
    const Case cases[] = {
        {"saveWarp", [&] { wider.saveWarp(location, set, false); }, true},
        {"previewWarp", [&] { wider.previewWarp(location, set); }, true},
        {"saveAll", [&] { wider.saveAll(location, set, false); }, false},
        {"previewAll", [&] { wider.previewAll(location, set); }, false},
        {"saveBlend", [&] { wider.saveBlend(location, set, false); }, false},
        {"saveMasking", [&] { wider.saveMasking(location, set, false); }, false},
        {"previewUniformity", [&] { wider.previewUniformity(location, set); }, false},
        {"saveBlackLevelBlend", [&] { wider.saveBlackLevelBlend(location, set, false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the first round this also discards the calls that binding the second projector to the
        // shared device has logged.
        forget();
        EXPECT_EQ(plyraKindOf(c.call), PlyraException::ResolutionMismatch);
        const std::vector<std::wstring> expected =
            c.tiling ? std::vector<std::wstring>{kTilingOff[0], kTilingOff[1]} : std::vector<std::wstring>{};
        EXPECT_EQ(calls(), expected);
    }
    // A slot fault is reported before the size.
    EXPECT_EQ(plyraKindOf([&] { wider.saveAll(MemoryLocation(2, 9, 4, L"Show"), set, false); }),
              PlyraException::InvalidArgument);
}

TEST_F(ProjectorGeometry, BlackLevelsOnADeviceWithoutThemSucceedWithoutSending) {
    FakeDevice::Config bare;
    bare.with({FakeInterface::Warp});
    FakeDevice warpOnly(bare);
    TestProjector onWarpOnly(kSize);
    onWarpOnly.setDevice(&warpOnly, nullptr);
    warpOnly.log().clear();
    // Unlike the missing blending or masking interface, a missing black-level interface is no
    // error: both calls return normally, and the empty log shows that nothing was tried.
    onWarpOnly.saveBlackLevelBlend(location, set, false);
    onWarpOnly.previewBlackLevel(location, set);
    EXPECT_TRUE(warpOnly.log().calls().empty());

    // A failing store is dropped (and logged); a failing preview is not.
    device.script(L"BlackLevelInterface", L"saveBlacklevel").throws(DeviceException(L"no black-level memory"));
    device.script(L"BlackLevelInterface", L"previewBlacklevel").throws(DeviceException(L"busy"));
    PlyraTest::LogCapture warnings("Plyra.PlyraControl.PlyraProjector");
    // The store swallows the device's exception and keeps its text in the log, so a caller cannot
    // tell from the return that black levels were not stored. The preview lets the exception
    // through.
    EXPECT_NO_THROW(projector.saveBlackLevelBlend(location, set, false));
    EXPECT_TRUE(warnings.contains("no black-level memory"));
    EXPECT_THROW(projector.previewBlackLevel(location, set), DeviceException);
}

TEST_F(ProjectorGeometry, PreparedProxiesAreTheLayersAskedFor) {
    struct Case {
        int layers;
        std::wstring sentWithAll;  // the proxies saveAll then sends
        std::wstring blackLevel;   // what saveBlackLevelBlend then sends
    };
    // The mesh is prepared whatever the layers. 0x40 alone gives the mapper mask and no black
    // level, while 0x44 gives the ordinary mask and a black level. Asking for nothing still yields
    // a blend, a uniform image of ones, whereas 0x01 leaves the blend null.
    const Case cases[] = {
        {0x44, L"mesh(B\u00fchne), mask, null, null, null", L"blackLevel(B\u00fchne)"},
        {0x40, L"mesh(B\u00fchne), mapperMask, null, null, null", L"null"},
        {0x80 | 0x02 | 0x08, L"mesh(B\u00fchne), null, screenMask, blend, uniformity", L"blackLevel(B\u00fchne)"},
        {0, L"mesh(B\u00fchne), null, null, constant(320x200,1), null", L"null"},
        {0x01, L"mesh(B\u00fchne), null, null, null, null", L"null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        // A new projector for each row keeps proxies left over from one row out of the next.
        TestProjector prepared(kSize);
        prepared.setDevice(&device, nullptr);
        prepared.saveProxys(location, set, c.layers);
        forget();
        // With true as the last argument the save uses the prepared proxies and builds none from
        // the set, so layers that were not asked for go out as null.
        prepared.saveAll(location, set, true);
        prepared.saveBlackLevelBlend(location, set, true);
        EXPECT_EQ(calls(),
                  (std::vector<std::wstring>{L"WarpInterface::saveAll(2, 3, 3, 3, 3, 3, " + c.sentWithAll + L", null)",
                                             L"BlackLevelInterface::saveBlacklevel(4, " + c.blackLevel + L")"}));
        // Taken over: a second save finds none.
        forget();
        // Taking a proxy empties its place. The second call is still sent, with null for every
        // layer, because the save neither rebuilds proxies nor refuses.
        prepared.saveAll(location, set, true);
        EXPECT_EQ(calls(), (std::vector<std::wstring>{
                               L"WarpInterface::saveAll(2, 3, 3, 3, 3, 3, null, null, null, null, null, null)"}));
    }
}

TEST_F(ProjectorGeometry, ASaveTakesOnlyThePreparedProxiesItSendsAndOnlyOnceItsChecksPassed) {
    // With no layers asked for, a mesh and a uniform blend are waiting.
    projector.saveProxys(location, set, 0);
    // The bad slot is found before any proxy is taken; otherwise the next save, which expects the
    // mesh, would send null.
    EXPECT_EQ(plyraKindOf([&] { projector.saveWarp(MemoryLocation(9, 3, 4, L"Show"), set, true); }),
              PlyraException::InvalidArgument);
    forget();
    projector.saveWarp(location, set, true);
    // Each save empties only the places it sends from. The second warp save finds no mesh, but the
    // blend was not touched by either and goes out with the call after it.
    projector.saveWarp(location, set, true);   // the mesh was taken
    projector.saveBlend(location, set, true);  // the blend is still there
    EXPECT_EQ(calls(), (std::vector<std::wstring>{
                           kTilingOff[0], kTilingOff[1], L"WarpInterface::saveWarp(2, mesh(B\u00fchne), false)",
                           kTilingOff[0], kTilingOff[1], L"WarpInterface::saveWarp(2, null, false)",
                           L"WarpInterface::getBlendNamesAndLocations()",
                           L"BlendingInterface::saveBlend(3, null, null, null, constant(320x200,1), null)",
                           L"WarpInterface::getBlendNamesAndLocations()"}));
}

TEST_F(ProjectorGeometry, PreparingReplacesWhatWasPrepared) {
    // The mesh of the second request takes the place of the first, as its name shows, and the
    // uniformity of 0x08 is added. The mask of 0x04 was not asked for again and is still sent.
    projector.saveProxys(location, set, 0x04);
    projector.saveProxys(MemoryLocation(2, 3, 4, L"Second"), set, 0x08);
    forget();
    projector.saveAll(location, set, true);
    EXPECT_EQ(calls(),
              (std::vector<std::wstring>{
                  L"WarpInterface::saveAll(2, 3, 3, 3, 3, 3, mesh(Second), mask, null, null, uniformity, null)"}));
}

TEST_F(ProjectorGeometry, CalculatedBlendsReachTheDevice) {
    // Two projectors side by side in the planar mode: the device gets the computed blend.
    PlyraControl::Configuration configuration;
    auto* left = new Set(PlyraProjectorUID(L"P"), kSize, L"Left", {3, 3});
    auto* right = new Set(PlyraProjectorUID(L"Q"), kSize, L"Right", {3, 3});
    left->setCanvasPosition({0, 0});
    right->setCanvasPosition({1, 0});
    configuration.addSet(left);
    configuration.addSet(right);
    configuration.setBlendMode(BlendModePlanar);
    // The blend has to be computed before the save reads it. Stopping on failure avoids comparing
    // two images that were never calculated.
    ASSERT_TRUE(configuration.precalcFullResBlend(true));  // as the send job does first

    std::vector<float> sent;
    bool snapshot = false;
    // Argument 4 is the blend, after slot, mesh, mask and screen mask. The samples are taken
    // during the call, so nothing depends on how long the proxy lives afterwards.
    device.script(L"BlendingInterface", L"saveBlend").onCall([&](const FakeArgs& args) {
        BlendProxy* proxy = std::any_cast<BlendProxy*>(args[4]);
        snapshot = dynamic_cast<BlendObjectProxy*>(proxy) != nullptr;
        // 32 samples, x from 0 to 310 in steps of 10, along the middle row of the 200 lines.
        for (int x = 0; x <= 310; x += 10)
            sent.push_back(proxy->getImage()->getLatticeValue(static_cast<float>(x), 100));
    });
    projector.saveBlend(location, *left, false);
    EXPECT_TRUE(snapshot);
    const auto image = left->getBlend()->getBlendImageAdapter(true);
    std::vector<float> expected;
    for (int x = 0; x <= 310; x += 10)
        expected.push_back(image->getLatticeValue(static_cast<float>(x), 100));
    // Exact equality is intended: both lists sample the same calculated blend at the same points,
    // so any difference means that the device got another image.
    EXPECT_EQ(sent, expected);
    // The left edge is seen by one projector only and keeps full brightness, while x = 310 must
    // already be dimmed. Without these two checks a constant image would pass the comparison
    // above.
    EXPECT_NEAR(expected.front(), 1.0f, 1e-3);
    EXPECT_LT(expected.back(), 0.9f);  // inside the overlap with the right projector

    // Sets that belong to a configuration with a calculated blend must also pass the other paths,
    // including the right-hand set sent through this same projector.
    EXPECT_NO_THROW(projector.saveAll(location, *left, false));
    EXPECT_NO_THROW(projector.previewWarp(location, *right));
}
