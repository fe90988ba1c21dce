/*
 * Checks the projector class through its public behaviour: ordering of its identifier, parsing and
 * writing of its XML element, the binding of a device, slot validation, channel names and firmware
 * support. The XML tests parse a literal element, compare getters, and compare whole output
 * strings, so attribute order and indentation are part of the contract. The binding tests count
 * holds: a projector takes one hold from the manager passed with the device and returns it to that
 * same manager on a rebind or on destruction. Fake devices are scripted before they are bound,
 * because binding already reads from them.
 */
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/PlyraException.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceManager.h"
#include "Testing/FakeDeviceType.h"
#include "Device/Commands/DeviceCommands.h"
#include "Common/Utf.h"
#include "DocumentTestSupport.h"
#include "TestXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using PlatformTesting::FakeDevice;
using PlatformTesting::FakeDeviceManager;
using PlatformTesting::FakeInterface;
using PlyraControl::MemoryLocation;
using PlyraControlTest::ParsedXml;
using PlyraControlTest::parseErrorOf;
namespace D2 = Halvane::DeviceFramework2::Device;

namespace {

// Both arguments are pasted in verbatim, so a caller has to escape them itself; with no children
// the element is simply empty.
std::wstring projectorElement(const std::wstring& attributes, const std::wstring& children = L"") {
    return L"<Projector " + attributes + L">" + children + L"</Projector>";
}

// The attribute order here (type, name, UID, password, version) deliberately differs from the
// order expected on output, and the escaped ampersand has to survive a round trip.
const std::wstring kDeviceChild =
    L"\n\t<device type=\"FakeQ6M\" name=\"Left &amp; right\" UID=\"FakeQ6M-00:11\" password=\"\" version=\"1.5\">"
    L"\n\t\t<id>7</id>\n\t\t<connection type=\"OFFLINE\"/>\n\t</device>\n";

// A description the fake type's builder can rebuild a device from.
std::wstring storedDevice(const std::wstring& uid) {
    return L"<device type=\"FakeQ6M\" name=\"Left\" UID=\"" + uid +
           L"\" password=\"\" version=\"1.0\">\n"
           L"\t<id>1</id>\n</device>\n";
}

// The reference form of dynamic_cast throws std::bad_cast for a device that is not a fake, and the
// pointer is dereferenced first, so callers check for null beforehand.
FakeDevice& fake(Device* device) {
    return dynamic_cast<FakeDevice&>(*device);
}

// A projector with a chosen identifier, as the main window's tests make them.
class TestProjector : public PlyraProjector {
public:
    // The size defaults to 1920 x 1200, which the writing test expects to find in the Width and
    // Height attributes.
    explicit TestProjector(const std::wstring& uid, Point<int, 2> size = {1920, 1200}) : PlyraProjector(uid, size) {}
};

}  // namespace

TEST(PlyraProjectorUID, OrdersCodeUnitByCodeUnitWithPrefixesFirst) {
    // Characters beyond the basic plane count as their surrogate pairs (U+1F600 is D83D DE00).
    const std::pair<std::wstring, std::wstring> ordered[] = {
        {L"AB", L"ABC"},
        {L"A", L"a"},
        {L"", L"A"},
        {L"Q6M-9", L"Q6M-A"},
        {L"\uD7FF", L"\U0001F600"},
        {L"\U0001F600", L"\uE000"},
        {L"\U0001F600", L"\U0001F601"},
    };
    // The surrogate rows are the subtle ones: U+1F600 sorts below U+E000 because its first unit
    // D83D is smaller than E000, although its code point is larger. Comparing whole 32-bit
    // characters would reverse that row. U+1F600 and U+1F601 share D83D and are decided by DE00
    // against DE01.
    for (size_t i = 0; i < std::size(ordered); ++i) {
        SCOPED_TRACE(i);
        const PlyraProjectorUID low(ordered[i].first);
        const PlyraProjectorUID high(ordered[i].second);
        // Each pair is tested in both directions and for equality, so an operator that answers
        // true both ways, or treats a prefix as equal, is caught.
        EXPECT_TRUE(low < high);
        EXPECT_FALSE(high < low);
        EXPECT_FALSE(low == high);
    }
    // An identifier must equal itself and not be less than itself; ordered containers depend on
    // the second property.
    EXPECT_TRUE(PlyraProjectorUID(L"x") == PlyraProjectorUID(L"x"));
    EXPECT_FALSE(PlyraProjectorUID(L"x") < PlyraProjectorUID(L"x"));
}

TEST(PlyraProjector, ReadsTheProjectorElement) {
    struct Case {
        std::wstring element;
        int width, height, orientation;
        bool continuity;
        float intensity;
    };
    // Malformed values are tolerated where missing ones are not. "1920px" reads as its leading
    // digits, "abc" as 0, an orientation of 2 as 0, and "maybe" as false, as does an absent
    // WarpContinuityMode. Intensity is clamped, 1.7 to 1.0 and -0.2 to 0.0, while nan or no
    // element gives 1.0.
    const Case cases[] = {
        {projectorElement(L"Width=\"1920\" Height=\"1200\" PortraitMode=\"-1\" WarpContinuityMode=\"YES\"",
                          L"<GlobalIntensity>0.25</GlobalIntensity>"),
         1920, 1200, -1, true, 0.25f},
        {projectorElement(L"Width=\"1920px\" Height=\"abc\" PortraitMode=\"2\" WarpContinuityMode=\"maybe\"",
                          L"<GlobalIntensity>1.7</GlobalIntensity>"),
         1920, 0, 0, false, 1.0f},
        {projectorElement(L"Width=\"800\" Height=\"600\" PortraitMode=\"1\"",
                          L"<GlobalIntensity>-0.2</GlobalIntensity>"),
         800, 600, 1, false, 0.0f},
        {projectorElement(L"Width=\"800\" Height=\"600\" PortraitMode=\"0\"",
                          L"<GlobalIntensity>nan</GlobalIntensity>"),
         800, 600, 0, false, 1.0f},
        {projectorElement(L"Width=\"800\" Height=\"600\" PortraitMode=\"0\""), 800, 600, 0, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Common::wideToUtf8(c.element));
        const ParsedXml xml(c.element);
        const PlyraProjector projector(xml.root());
        EXPECT_EQ(projector.getScreenWidth(), c.width);
        EXPECT_EQ(projector.getScreenHeight(), c.height);
        EXPECT_EQ(projector.getOrientation(), c.orientation);
        EXPECT_EQ(projector.isWarpContinuityMode(), c.continuity);
        // Exact float comparison holds here because 0.25, 0.0 and 1.0 are all exactly
        // representable.
        EXPECT_EQ(projector.getGlobalIntensity(), c.intensity);
        EXPECT_EQ(projector.getUID().asString(), L"");  // no device element
        EXPECT_EQ(projector.getDeviceSnippet(), L"");
        EXPECT_EQ(projector.getDevice(), nullptr);
        // Without a device there is no slot range, and (-1, -1) stands for that.
        EXPECT_EQ(projector.getWarpMemoryLocationRange(), (std::pair<int, int>(-1, -1)));
    }
}

TEST(PlyraProjector, ReportsMissingAttributes) {
    // Every row lacks exactly one required item. The last one shows that a device element is
    // optional, but once present it must carry a UID.
    const std::pair<std::wstring, const wchar_t*> cases[] = {
        {projectorElement(L"Height=\"1\" PortraitMode=\"0\""), L"Projector Width not specified"},
        {projectorElement(L"Width=\"1\" PortraitMode=\"0\""), L"Projector Height not specified"},
        {projectorElement(L"Width=\"1\" Height=\"1\""), L"Projector Orientation not specified"},
        {projectorElement(L"Width=\"1\" Height=\"1\" PortraitMode=\"0\"", L"<device type=\"X\"/>"),
         L"No UID for the associated device"},
    };
    for (const auto& [element, message] : cases) {
        const ParsedXml xml(element);
        // The projector is constructed inside the lambda so that the exception leaves the
        // constructor within parseErrorOf, which turns it into the message being compared.
        EXPECT_EQ(parseErrorOf([&] { PlyraProjector projector(xml.root()); }), message);
    }
}

TEST(PlyraProjector, WritesTheExactElementWithoutADevice) {
    TestProjector projector(L"");
    projector.setWarpContinuityMode(true);
    // The intensity is written with six decimals and indented by four spaces, whereas a device
    // child is indented by tabs. With no device, no device element appears at all.
    EXPECT_EQ(projector.toXml(),
              L"<Projector Width=\"1920\" Height=\"1200\" WarpContinuityMode=\"true\" PortraitMode=\"0\">\n"
              L"    <GlobalIntensity>1.000000</GlobalIntensity>\n"
              L"</Projector>\n");
}

TEST(PlyraProjector, KeepsTheStoredDeviceDescriptionThroughWritingAndReading) {
    const ParsedXml first(projectorElement(L"Width=\"1024\" Height=\"768\" PortraitMode=\"0\"",
                                           kDeviceChild + L"<GlobalIntensity>0.5</GlobalIntensity>"));
    // No manager is involved in reading: the projector only keeps the identifier and the text of
    // the device element and stays unbound.
    const PlyraProjector read(first.root());
    EXPECT_EQ(read.getUID().asString(), L"FakeQ6M-00:11");
    EXPECT_NE(read.getDeviceSnippet().find(L"UID=\"FakeQ6M-00:11\""), std::wstring::npos);

    // Written unbound, the device element is there with one tab per level...
    const std::wstring written = read.toXml();
    // The attributes come out in code-unit order, capitals first: UID, name, password, type,
    // version. The indentation is regenerated, the ampersand is escaped again, and the intensity
    // 0.5 becomes 0.500000.
    EXPECT_EQ(
        written,
        L"<Projector Width=\"1024\" Height=\"768\" WarpContinuityMode=\"false\" PortraitMode=\"0\">\n"
        L"\t<device UID=\"FakeQ6M-00:11\" name=\"Left &amp; right\" password=\"\" type=\"FakeQ6M\" version=\"1.5\">\n"
        L"\t\t<id>7</id>\n"
        L"\t\t<connection type=\"OFFLINE\"/>\n"
        L"\t</device>\n"
        L"    <GlobalIntensity>0.500000</GlobalIntensity>\n"
        L"</Projector>\n");
    // ... and reads back to the same identity and the same text.
    const ParsedXml second(written);
    // Comparing the second output with the first proves that writing is stable: opening and saving
    // repeatedly neither shifts the indentation nor escapes the ampersand twice.
    const PlyraProjector reread(second.root());
    EXPECT_EQ(reread.getUID(), read.getUID());
    EXPECT_EQ(reread.toXml(), written);
}

TEST(PlyraProjector, GlobalIntensityOutsideZeroToOneIsRefused) {
    TestProjector projector(L"P");
    // NaN needs its own row because it compares false with both bounds, so a test of the form
    // "below 0 or above 1" would let it through. The setter refuses such values, unlike the XML
    // reader, which replaces them.
    for (const float bad : {1.5f, -0.01f, std::numeric_limits<float>::quiet_NaN()}) {
        try {
            projector.setGlobalIntensity(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const PlyraException& e) {
            EXPECT_EQ(e.getExceptionType(), PlyraException::GeneralError);
            EXPECT_EQ(e.getMessage(), L"Out of bounds global intensity - must be between 0.0 and 1.0");
        }
        // A refused value must leave the previous one in place, here the initial 1.0.
        EXPECT_EQ(projector.getGlobalIntensity(), 1.0f);
    }
    // The lower bound belongs to the permitted range.
    projector.setGlobalIntensity(0.0f);
    EXPECT_EQ(projector.getGlobalIntensity(), 0.0f);
}

TEST(PlyraProjector, BindsTheDeviceTheManagerHoldsAndBalancesTheHolds) {
    PlyraControlTest::fakeProjectorType();
    FakeDeviceManager manager;
    manager.install();
    Device* first = manager.createDevice(storedDevice(L"FakeQ6M-1"), true, L"");
    Device* second = manager.createDevice(storedDevice(L"FakeQ6M-2"), true, L"");
    // Stopping here matters, since fake() dereferences the pointers in the lines that follow.
    ASSERT_TRUE(first && second);
    // The script has to be in place before the projector is constructed, because the constructor
    // takes the screen size from the native resolution and the slot range from the warp interface.
    fake(first).script(L"StatusInterface", L"getNativeResolution").returns(std::vector<int>{1280, 800});
    fake(first).script(L"WarpInterface", L"getWarpMemLocRange").returns(std::pair<int, int>(0, 15));
    {
        PlyraProjector projector(first, &manager);
        EXPECT_EQ(projector.getDevice(), first);
        EXPECT_EQ(projector.getUID().asString(), L"FakeQ6M-1");
        EXPECT_EQ(projector.getScreenDimensions(), (Point<int, 2>{1280, 800}));
        EXPECT_EQ(projector.getWarpMemoryLocationRange(), (std::pair<int, int>(0, 15)));
        // While a device is bound, the snippet is the device's own XML, not a description kept
        // from a file.
        EXPECT_EQ(projector.getDeviceSnippet(), first->toXml());
        EXPECT_EQ(manager.getHoldCount(first), 2);  // the creation hold and the projector's

        // The count drops from 2 to 1 here. If the rebind below released the old hold before
        // noticing that the device is the same, the count would reach 0 and the device would be
        // released while still in use.
        manager.releaseDevice(first);          // the projector's hold is the last one now
        projector.setDevice(first, &manager);  // the same device again: nothing is given back
        EXPECT_EQ(manager.getHoldCount(first), 1);
        EXPECT_FALSE(fake(first).isReleased());

        // First goes from 1 to 0 when its hold is returned, and second goes from its creation hold
        // to 2. Identifier and device change together.
        projector.setDevice(second, &manager);
        EXPECT_EQ(projector.getDevice(), second);
        EXPECT_EQ(projector.getUID().asString(), L"FakeQ6M-2");
        EXPECT_EQ(projector.getScreenDimensions(), (Point<int, 2>{1280, 800}));  // setDevice keeps the size
        EXPECT_EQ(manager.getHoldCount(first), 0);  // given back after the second was bound
        EXPECT_EQ(manager.getHoldCount(second), 2);
    }
    EXPECT_EQ(manager.getHoldCount(second), 1);  // the projector gave its hold back when it went
    // First has no hold left at this point but its log is still read, so the test relies on the
    // manager keeping a released fake alive.
    EXPECT_TRUE(fake(first).log().violations().empty());
    EXPECT_TRUE(fake(second).log().violations().empty());

    TestProjector unbound(L"x");
    try {
        // A null device is refused even though a manager is given; setDevice is no way to unbind a
        // projector.
        unbound.setDevice(nullptr, &manager);
        ADD_FAILURE() << "a null device was accepted";
    } catch (const PlyraException& e) {
        EXPECT_EQ(e.getExceptionType(), PlyraException::InvalidArgument);
    }
}

// A device handed over by a manager of its own (a document opened with a temporary manager)
// goes back to that manager, on a rebind and at the end, never to the process-wide one.
TEST(PlyraProjector, GivesTheDeviceBackToTheManagerThatHandedItOver) {
    PlyraControlTest::fakeProjectorType();
    FakeDeviceManager global;
    // Only this manager is installed process-wide. The temporary one is reachable solely through
    // the pointer passed with its device, so the projector has to remember that pointer.
    global.install();
    FakeDeviceManager temporary;
    Device* first = temporary.createDevice(storedDevice(L"FakeQ6M-1"), true, L"");
    Device* second = global.createDevice(storedDevice(L"FakeQ6M-2"), true, L"");
    ASSERT_TRUE(first && second);
    {
        PlyraProjector projector(first, &temporary);
        EXPECT_EQ(temporary.getHoldCount(first), 2);
        global.clearEvents();
        // The projector must use the old manager for the old device and the new manager for the
        // new one: first falls from 2 to 1 in temporary, second rises from 1 to 2 in global.
        projector.setDevice(second, &global);  // the first hold goes back to the temporary manager
        EXPECT_EQ(temporary.getHoldCount(first), 1);
        EXPECT_EQ(global.getHoldCount(second), 2);
        projector.setDevice(first, &temporary);  // and the second to the global one
        EXPECT_EQ(global.getHoldCount(second), 1);
        EXPECT_EQ(temporary.getHoldCount(first), 2);
        // The rebinds above legitimately involved the global manager; clearing its events leaves
        // only what the projector's destruction causes.
        global.clearEvents();
    }
    EXPECT_EQ(temporary.getHoldCount(first), 1);  // released where it came from
    EXPECT_TRUE(global.eventTexts().empty());     // the global manager was not asked at all
    EXPECT_FALSE(fake(first).isReleased());
    EXPECT_TRUE(fake(first).log().violations().empty());
}

// Work that may outlive the projector holds its device: one more hold per hold taken, from the
// manager that holds the device now, given back with the last copy.
TEST(PlyraProjector, AHoldOfTheDeviceKeepsItPastTheProjector) {
    PlyraControlTest::fakeProjectorType();
    FakeDeviceManager global;
    global.install();
    FakeDeviceManager temporary;
    Device* device = global.createDevice(storedDevice(L"FakeQ6M-1"), true, L"");
    Device* opened = temporary.createDevice(storedDevice(L"FakeQ6M-2"), true, L"");
    ASSERT_TRUE(device && opened);
    // Declared outside the block so that the holds outlive both projectors.
    std::shared_ptr<Device> hold, copy, openedHold;
    {
        PlyraProjector projector(device, &global);
        global.releaseDevice(device);  // the projector's hold is the only one
        // The returned pointer carries a hold of its own, separate from the projector's, which
        // raises the count from 1 to 2.
        hold = projector.holdDevice();
        ASSERT_EQ(hold.get(), device);
        EXPECT_EQ(global.getHoldCount(device), 2);
        copy = hold;
        EXPECT_EQ(global.getHoldCount(device), 2);  // copies share the one hold

        // A device of a temporary manager is held there, while that manager holds it.
        PlyraProjector openedProjector(opened, &temporary);
        // Three holds are now open on this device: the one from its creation, the projector's and
        // the one just taken.
        openedHold = openedProjector.holdDevice();
        EXPECT_EQ(temporary.getHoldCount(opened), 3);
    }
    EXPECT_EQ(global.getHoldCount(device), 1);  // the projector went, the device stays
    EXPECT_FALSE(fake(device).isReleased());
    // One of two copies goes, so the count stays at 1. Only when the last copy is reset does it
    // reach 0 and the device get released.
    hold.reset();
    EXPECT_EQ(global.getHoldCount(device), 1);
    copy.reset();
    EXPECT_EQ(global.getHoldCount(device), 0);
    EXPECT_TRUE(fake(device).isReleased());
    // The block's end already took this count from 3 to 2 with the projector's hold, and this
    // reset brings it to the creation hold alone.
    openedHold.reset();
    EXPECT_EQ(temporary.getHoldCount(opened), 1);
    EXPECT_TRUE(fake(device).log().violations().empty());

    // Without a manager, or without a device, nothing is held.
    FakeDevice::Config config;
    config.uid = L"Dev-9";
    FakeDevice unmanaged(config);
    TestProjector loose(L"", {640, 480});
    loose.setDevice(&unmanaged, nullptr);
    // The pointer still leads to the device, but it must not delete it: this device lives on the
    // stack and no manager is there to take a hold back.
    EXPECT_EQ(loose.holdDevice().get(), &unmanaged);
    EXPECT_EQ(TestProjector(L"none").holdDevice(), nullptr);
}

TEST(PlyraProjector, WritesABoundDeviceItself) {
    FakeDevice::Config config;
    config.uid = L"Dev-1";
    config.xml = L"<device type=\"T\" UID=\"Dev-1\">\n\t<id>2</id>\n</device>";
    FakeDevice device(config);
    TestProjector projector(L"", {640, 480});
    projector.setDevice(&device, nullptr);
    // The device's text is used as it stands, with one tab put before each of its lines. Its
    // attributes keep their order, type before UID, unlike those of a stored description, which
    // are written sorted.
    EXPECT_EQ(projector.toXml(),
              L"<Projector Width=\"640\" Height=\"480\" WarpContinuityMode=\"false\" PortraitMode=\"0\">\n"
              L"\t<device type=\"T\" UID=\"Dev-1\">\n"
              L"\t\t<id>2</id>\n"
              L"\t</device>\n"
              L"    <GlobalIntensity>1.000000</GlobalIntensity>\n"
              L"</Projector>\n");
    projector.setDevice(&device, nullptr);  // no manager: nothing to hold or give back
}

TEST(PlyraProjector, ChecksSlotsAgainstTheDeviceRange) {
    FakeDevice::Config config;
    config.with({FakeInterface::Warp});
    FakeDevice device(config);
    // Scripted before setDevice, since the range is read while binding and the later slot checks
    // use the value kept from then.
    device.script(L"WarpInterface", L"getWarpMemLocRange").returns(std::pair<int, int>(1, 8));
    TestProjector bound(L"");
    bound.setDevice(&device, nullptr);
    const TestProjector unbound(L"");  // range (-1, -1)

    struct Case {
        MemoryLocation location;
        bool validBound;
    };
    // Both ends of the range (1, 8) are valid, while 0 and 9 lie just outside. The last row has a
    // valid slot but no name, which alone makes it invalid. Each location repeats one number for
    // warp, blend and black level, so all the checks share one expected answer.
    const Case cases[] = {
        {MemoryLocation(8, 8, 8, L"Show"), true},  {MemoryLocation(1, 1, 1, L"Show"), true},
        {MemoryLocation(9, 9, 9, L"Show"), false}, {MemoryLocation(0, 0, 0, L"Show"), false},
        {MemoryLocation(1, 1, 1, L""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location.warpLocation());
        EXPECT_EQ(bound.isValidWarpMemoryLocation(c.location), c.validBound);
        EXPECT_EQ(bound.isValidBlendMemoryLocation(c.location), c.validBound);
        EXPECT_FALSE(unbound.isValidWarpMemoryLocation(c.location));
        EXPECT_FALSE(unbound.isValidBlendMemoryLocation(c.location));
        // Turns a call into a number: the exception type, or -1 when nothing was thrown. An
        // exception of another kind is not caught and fails the test.
        const auto kindOf = [](auto call) {
            try {
                call();
            } catch (const PlyraException& e) {
                return static_cast<int>(e.getExceptionType());
            }
            return -1;
        };
        const int expected = c.validBound ? -1 : PlyraException::InvalidArgument;
        EXPECT_EQ(kindOf([&] { bound.validateWarpMemoryLocation(c.location, false); }), expected);
        EXPECT_EQ(kindOf([&] { bound.validateBlendMemoryLocation(c.location, false); }), expected);
        EXPECT_EQ(kindOf([&] { bound.validateBlackLevelBlendMemoryLocation(c.location, false); }), expected);
    }
    // The disabled location passes only when the caller allows it, and then even on a projector
    // with no device and no slots. Without that permission it is refused also where a range
    // exists.
    const MemoryLocation disabled = MemoryLocation::kDisableMemoryLocation;
    EXPECT_NO_THROW(unbound.validateBlendMemoryLocation(disabled, PlyraProjector::kAllowDisabledMemoryLocation));
    EXPECT_NO_THROW(unbound.validateWarpMemoryLocation(disabled, true));
    EXPECT_NO_THROW(unbound.validateBlackLevelBlendMemoryLocation(disabled, true));
    EXPECT_THROW(bound.validateBlendMemoryLocation(disabled, false), PlyraException);
}

TEST(PlyraProjector, SuggestsANameFromTheDevice) {
    EXPECT_EQ(PlyraProjector::suggestNameForChannel(nullptr), L"Projector");

    struct Case {
        const char* name;
        std::wstring xml;
        std::wstring uid;
        std::wstring expected;
    };
    const Case cases[] = {
        {"address", L"<device UID=\"U\"><connection><address>10.1.2.37</address></connection></device>", L"U", L"X_37"},
        {"no address", L"<device UID=\"SN123456\"><id>1</id></device>", L"SN123456", L"X_56"},
        {"address without last part", L"<device><address>10.1.2.</address></device>", L"SN1", L"X"},
        {"not an IPv4 address", L"<device><address>host.local</address></device>", L"SN12", L"X_12"},
        {"address over two lines", L"<device><address>10.1.\n2.37</address></device>", L"SN12", L"X_12"},
        {"short identifier", L"<device/>", L"S", L"X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice::Config config;
        config.model = L"X";
        config.uid = c.uid;
        config.xml = c.xml;
        FakeDevice device(config);
        EXPECT_EQ(PlyraProjector::suggestNameForChannel(&device), c.expected);
    }

    FakeDevice::Config named;
    named.model = L"X";
    // The command is scripted in the configuration, so this device can be asked for a name of its
    // own; that name wins over the model with a suffix.
    named.scriptCommand<D2::GetExternalName>();
    FakeDevice device(named);
    // The name arrives as UTF-8 bytes, C3 A9 being one accented letter. The literal is split
    // because the "a" that follows is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    device.command<D2::GetExternalName>().returns(
        std::string("Hall \xC3\xA9"
                    "ast"));
    EXPECT_EQ(PlyraProjector::suggestNameForChannel(&device), L"Hall \u00E9ast");
    device.command<D2::GetExternalName>().reset();
    // A command that ends without a result gives the general fallback "Projector", not the name
    // built from model and identifier.
    device.command<D2::GetExternalName>().withoutResult();
    EXPECT_EQ(PlyraProjector::suggestNameForChannel(&device), L"Projector");
}

TEST(PlyraProjector, FirmwareSupportByFamily) {
    struct Case {
        const wchar_t* type;
        const wchar_t* version;
        std::set<FakeInterface> interfaces;
        bool supported;
    };
    const std::set<FakeInterface> all{FakeInterface::Warp, FakeInterface::Blending, FakeInterface::TestPattern,
                                      FakeInterface::UserTestPattern};
    // For V-Line the limit is 1.5.0: 1.4.9 fails and 2.0.0 passes, and a negative part fails, as
    // in 1.5.-1. Versions with fewer than three parts are accepted, so 0.9 passes although it is
    // lower. For Q6M the interfaces decide instead: without UserTestPattern it is unsupported. The
    // Other row passes with an old version and no interfaces.
    const Case cases[] = {
        {L"V-Line", L"1.5.0", {}, true},
        {L"V-Line", L"1.4.9", {}, false},
        {L"V-Line", L"2.0.0", {}, true},
        {L"V-Line", L"0.9", {}, true},
        {L"V-Line", L"1.6", {}, true},
        {L"V-Line", L"1.5.-1", {}, false},
        {L"V-Line", L"-1.9.0", {}, false},
        {L"V-Line", L"", {}, true},
        {L"Tivolo", L"1.0.0", {}, true},
        {L"Tivolo", L"0.0.1", {}, true},
        {L"Tivolo", L"1", {}, true},
        {L"Q6M", L"", all, true},
        {L"Q6M", L"", {FakeInterface::Warp, FakeInterface::Blending, FakeInterface::TestPattern}, false},
        {L"Velkor", L"", all, true},
        {L"Other", L"0.1", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Common::wideToUtf8(c.type) << " " << Common::wideToUtf8(c.version));
        FakeDevice::Config config;
        config.typeName = c.type;
        config.version = c.version;
        config.interfaces = c.interfaces;
        FakeDevice device(config);
        TestProjector projector(L"");
        projector.setDevice(&device, nullptr);
        EXPECT_EQ(projector.doesProjectorFirmwareSupportPlyra(), c.supported);
    }
    // With no device there is no firmware to judge, and the answer is no.
    EXPECT_FALSE(TestProjector(L"").doesProjectorFirmwareSupportPlyra());
}
