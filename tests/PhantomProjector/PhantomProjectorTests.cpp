/*
 * Drives the offline projector and its builder directly, then again through the plug-in module
 * loaded at run time. The helpers supply the inputs: one constructs a projector without a
 * connection, another parses XML text and passes a node to the builder. Assertions go through the
 * projector's own getters and the device interfaces obtained with interfaceOf, so a slot set
 * through one interface is often checked through another. The slot tests depend on call order,
 * since each call moves the current slot and the range that later expectations start from. The
 * plug-in tests must load the module and initialize it before the registry can supply a builder.
 */
#include "DeviceManager/PhantomProjector/OfflineEntry.h"
#include "DeviceManager/PhantomProjector/PhantomProjector.h"
#include "DeviceManager/PhantomProjector/PhantomProjectorType.h"
#include "DeviceManager/PhantomProjector/VirtualInterfaces.h"
#include "Common/HalvaneException.h"
#include "Communicator/ClientFactory.h"
#include "DeviceHub/DeviceType.h"
#include "DeviceHub/PluginEntry.h"
#include "Devices/Proxies.h"
#include "Testing/InterfaceOf.h"
#include "XmlReaderKit/XMLUtil.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using PlatformTesting::interfaceOf;

namespace {

// The null last argument means no stored connection. The projector still has to provide a
// communicator, which the tests read without a null check.
std::unique_ptr<PhantomProjector> offline(const std::wstring& uid = L"AB1234-00:11:22:33:44:55",
                                          const std::wstring& id = L"7") {
    return std::make_unique<PhantomProjector>(id, uid, L"Stage left", L"OFP", L"secret", L"2.1",
                                              Point<int, 2>{1920, 1200}, nullptr);
}

// A document's elements, parsed with the system's parser, released at the end of the test.
struct Parsed {
    // XML support is initialized before the parse. Nodes obtained from root() belong to the
    // document, so they must not be used once this object is gone.
    explicit Parsed(const std::wstring& text) {
        XMLUtil::getInstance().initializeXML();
        document = XMLUtil::getInstance().parseWide(text);
    }
    ~Parsed() { document->release(); }
    xercesc::DOMNode* root() const { return document->getDocumentElement(); }
    xercesc::DOMDocument* document;
};

// The parsed document lives only for this call and is released on return or when the builder
// throws. The device handed back therefore must not depend on the nodes it was built from. With
// firstChild the builder gets the wrapper's first child instead of the wrapper itself.
std::unique_ptr<Device> buildFrom(const std::wstring& xml, bool firstChild = false) {
    Parsed parsed(xml);
    xercesc::DOMNode* node = parsed.root();
    if (firstChild)
        node = node->getFirstChild();
    PhantomProjectorBuilder builder;
    return std::unique_ptr<Device>(builder.build(node));
}

// The text has no white space between elements. Behind a wrapper tag, getFirstChild then yields
// the device element and not a text node.
const std::wstring device =
    L"<device type=\"OFP\" name=\"Stage\" UID=\"M-00:11:22:33:44:55\" password=\"pw\" version=\"1.2\">"
    L"<connection type=\"ETHERNET\"><address>127.0.0.1</address><port>3002</port></connection>"
    L"<id>12</id></device>";
// Placed after the device element as its sibling, not inside it, so a builder given the device
// node has to look beyond that node to find the size.
const std::wstring projector = L"<Projector Width=\"1280\" Height=\"800\"/>";

// Only the name matters to the offline projector.
class NamedMesh : public MeshProxy {
public:
    explicit NamedMesh(std::wstring name) : m_name(std::move(name)) {}
    std::wstring getProxyName() const override { return m_name; }
    bool preferForwardMap() const override { return true; }
    Halvane::Transforms::VectorField* getForwardMap() const override { return nullptr; }
    Halvane::Transforms::VectorField* getReverseMap() const override { return nullptr; }
    bool isGainCorrected() const override { return false; }
    std::wstring toXml() const override { return std::wstring(); }
    bool isApplyWarpShift() const override { return false; }
    bool isTilingEnabled() const override { return false; }
    Point<int, 2> getInputWindowSize() const override { return {0, 0}; }
    Point<int, 2> getInputWindowPosition() const override { return {0, 0}; }
    int getWarpLatencyOverride() const override { return 0; }

private:
    std::wstring m_name;
};

}  // namespace

// A uid splits in one of two ways: a MAC address at its very end, or text on both sides of "***".
// Otherwise the model falls back to PHQ and the whole uid serves as the MAC. "Model_" plus a MAC
// gives "Model", while "AB1234-" keeps its hyphen; "abc***" has nothing after the stars, so it
// falls back. A bare MAC is still a match and gives an empty model.
TEST(PhantomProjector, SplitsTheUidIntoModelAndMac) {
    struct UidCase {
        std::wstring uid, model, mac;
    };
    // Long enough to show that uid length limits neither the fallback nor the "***" split.
    const std::wstring veryLong(100000, L'a');
    const UidCase cases[] = {
        {L"AB1234-00:11:22:33:44:55", L"AB1234-", L"00:11:22:33:44:55"},
        {L"Model_00:11:22:33:44:55", L"Model", L"00:11:22:33:44:55"},
        {L"Model 1234 aa-bb-cc-dd-ee-ff", L"Model", L"aa-bb-cc-dd-ee-ff"},
        {L"00:11:22:33:44:55", L"", L"00:11:22:33:44:55"},
        {L"Model_00:11:22:33:44:55 spare", L"PHQ", L"Model_00:11:22:33:44:55 spare"},
        {L"Model***Serial", L"Model", L"Serial"},
        {L"abc***", L"PHQ", L"abc***"},
        {L"abc", L"PHQ", L"abc"},
        {veryLong, L"PHQ", veryLong},
        {veryLong + L"***S", veryLong, L"S"},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters so that the label of the very long cases stays readable.
        SCOPED_TRACE(c.uid.substr(0, 40));
        auto projector = offline(c.uid);
        EXPECT_EQ(projector->getModel(), c.model);
        EXPECT_EQ(projector->getMac(), c.mac);
        EXPECT_EQ(projector->getUID(), c.uid);
        EXPECT_EQ(interfaceOf<StatusInterface>(*projector).getModel(), c.model);
    }
}

TEST(PhantomProjector, AFreshProjectorAnswersItsIdentityAndStartingSlots) {
    auto projector = offline();
    EXPECT_EQ(projector->getId(), L"7");
    EXPECT_EQ(projector->getName(), L"Stage left");
    EXPECT_EQ(projector->getDescription(), L"Stage left");
    EXPECT_EQ(projector->getPassword(), L"secret");
    EXPECT_EQ(projector->getVersion(), L"2.1");
    EXPECT_TRUE(projector->isAlive(0));
    EXPECT_EQ(projector->getCommunicator()->getLocationDes(), L"Offline Projector");  // no stored connection
    EXPECT_EQ(projector->getCommunicator()->getType(), getVirtualCommunicatorType());
    EXPECT_FALSE(projector->canDeviceDoTiling());
    // Before a slot is selected, saved or set, the warp, blend, uniformity and mask locations all
    // read -2, which lies outside the slot range.
    EXPECT_EQ(interfaceOf<WarpInterface>(*projector).getWarpLocation(), -2);
    EXPECT_EQ(interfaceOf<BlendingInterface>(*projector).getBlendLocation(), -2);
    EXPECT_EQ(interfaceOf<BlendingInterface>(*projector).getUniformityLocation(), -2);
    EXPECT_EQ(interfaceOf<MaskingInterface>(*projector).getMaskLocation(), -2);
    // The pair is lowest and highest slot. It starts at 1 although the warp list also has an entry
    // for slot 0.
    EXPECT_EQ(interfaceOf<WarpInterface>(*projector).getWarpMemLocRange(), std::make_pair(1, 4));
    EXPECT_EQ(interfaceOf<TestPatternInterface>(*projector).getInternalTestPattern(), 0);
    EXPECT_EQ(interfaceOf<TestPatternInterface>(*projector).getInternalTestPatternList().size(), 6u);
    EXPECT_FALSE(interfaceOf<UserTestPatternInterface>(*projector).isUserTestPatternDisplayed());
    EXPECT_EQ(interfaceOf<StatusInterface>(*projector).getNativeResolution(), (std::vector<int>{1920, 1200}));
    auto& control = interfaceOf<ControlInterface>(*projector);
    // The first result is dropped on purpose: the second call must still return a single item, so
    // asking repeatedly may not make the list grow.
    control.getInputSignalList();
    EXPECT_EQ(control.getInputSignalList(), (std::vector<TestPatternItem>{{0, L"Input"}}));
    EXPECT_EQ(control.getPower(), 1);
    EXPECT_FALSE(control.requestAutoSetup());
    auto& user = interfaceOf<UserTestPatternInterface>(*projector);
    // Drawing is what turns the displayed flag on, and clearing turns it off again.
    user.drawLines(0, 0, 1, 1, 255, 255, 255);
    EXPECT_TRUE(user.isUserTestPatternDisplayed());
    user.clearUserTestPattern(false);
    EXPECT_FALSE(user.isUserTestPatternDisplayed());
}

TEST(PhantomProjector, MemoryLocationsOfTheDocumentExtendTheSlotLists) {
    auto projector = offline();
    auto& warp = interfaceOf<WarpInterface>(*projector);
    auto& blending = interfaceOf<BlendingInterface>(*projector);
    // Slot 7 is above the highest slot, 4, so an entry is appended to the five starting ones, the
    // range grows to 1..7 and 7 becomes current.
    projector->setWarpMemoryLocation(7, L"Show");
    ASSERT_EQ(warp.getWarpNamesAndLocations().size(), 6u);
    EXPECT_EQ(warp.getWarpNamesAndLocations().back(), TestPatternItem(7, L"Show"));
    EXPECT_EQ(warp.getWarpLocation(), 7);
    EXPECT_EQ(warp.getWarpMemLocRange(), std::make_pair(1, 7));

    projector->setBlendMemoryLocation(7, L"Show");
    EXPECT_EQ(warp.getWarpNamesAndLocations().size(), 6u);  // 7 is not above the warp range
    ASSERT_EQ(warp.getBlendNamesAndLocations().size(), 6u);
    EXPECT_EQ(warp.getBlendNamesAndLocations().back(), TestPatternItem(7, L"Show"));
    EXPECT_EQ(blending.getBlendLocation(), 7);
    // The mask has no setter call here; its location follows the blend's.
    EXPECT_EQ(interfaceOf<MaskingInterface>(*projector).getMaskLocation(), 7);

    auto fresh = offline();
    auto& freshWarp = interfaceOf<WarpInterface>(*fresh);
    // With the range still at 1..4, a blend slot of 9 lies above it. The one call therefore also
    // appends a warp entry, makes 9 the current warp and raises the range to 1..9, unlike the
    // blend call for 7 above.
    fresh->setBlendMemoryLocation(9, L"High");
    EXPECT_EQ(freshWarp.getWarpNamesAndLocations().back(), TestPatternItem(9, L"High"));
    EXPECT_EQ(freshWarp.getBlendNamesAndLocations().back(), TestPatternItem(9, L"High"));
    EXPECT_EQ(freshWarp.getWarpLocation(), 9);
    EXPECT_EQ(interfaceOf<BlendingInterface>(*fresh).getBlendLocation(), 9);
    EXPECT_EQ(interfaceOf<MaskingInterface>(*fresh).getMaskLocation(), 9);
    EXPECT_EQ(freshWarp.getWarpMemLocRange(), std::make_pair(1, 9));
}

TEST(PhantomProjector, SelectingAndSavingWarpsWidenTheRangeAndNameTheSlot) {
    auto projector = offline();
    auto& warp = interfaceOf<WarpInterface>(*projector);
    // Selecting 0 lowers the range from 1..4 to 0..4.
    warp.selectWarp(0);
    EXPECT_EQ(warp.getWarpMemLocRange(), std::make_pair(0, 4));
    warp.selectWarp(3);  // a lowest slot of 0 counts as unset
    EXPECT_EQ(warp.getWarpMemLocRange(), std::make_pair(3, 4));
    EXPECT_EQ(warp.getWarpLocation(), 3);

    NamedMesh mesh(L"Dome");
    // The slot takes its name from the mesh's getProxyName. The lowest slot drops from 3 to 2, and
    // index 2 is slot 2 because the starting list runs from 0 without gaps.
    EXPECT_EQ(warp.saveWarp(2, &mesh, false), 0);
    EXPECT_EQ(warp.getWarpNamesAndLocations()[2], TestPatternItem(2, L"Dome"));
    EXPECT_EQ(warp.getWarpMemLocRange(), std::make_pair(2, 4));
    EXPECT_EQ(warp.saveWarp(12, &mesh, false), 0);  // not listed: only current and range change
    EXPECT_EQ(warp.getWarpNamesAndLocations().size(), 5u);
    EXPECT_EQ(warp.getWarpMemLocRange(), std::make_pair(2, 12));
    // This also moves the current slot back from 12 to 3, as the location check below shows.
    EXPECT_EQ(warp.saveWarp(3, nullptr, false), 0);  // without a mesh the name stays
    EXPECT_EQ(warp.getWarpNamesAndLocations()[3], TestPatternItem(3, L"VW3"));
    EXPECT_EQ(warp.getWarpLocation(), 3);

    auto& blending = interfaceOf<BlendingInterface>(*projector);
    // A blend saved with null arguments still becomes the current one, and its slot keeps its
    // starting name.
    blending.saveBlend(4, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(blending.getBlendLocation(), 4);
    EXPECT_EQ(warp.getBlendNamesAndLocations()[4], TestPatternItem(4, L"VB4"));
}

// The builder accepts either the wrapper or the device element itself. Width "ab" reads as 0 and
// height " -7" as -7, so bad or negative numbers are not refused. Without a Projector element both
// sizes are -1.
TEST(PhantomProjectorBuilder, ReadsTheDeviceAndProjectorElements) {
    struct BuildCase {
        const char* label;
        std::wstring xml;
        bool firstChild;
        int width, height;
    };
    const BuildCase cases[] = {
        {"wrapper", L"<w>" + device + projector + L"</w>", false, 1280, 800},
        {"first child", L"<w>" + device + projector + L"</w>", true, 1280, 800},
        {"width of letters", L"<w>" + device + L"<Projector Width=\"ab\" Height=\" -7\"/></w>", false, 0, -7},
        {"no projector", L"<w>" + device + L"</w>", false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto built = buildFrom(c.xml, c.firstChild);
        auto* projector = dynamic_cast<PhantomProjector*>(built.get());
        // A fatal assertion, because the pointer is dereferenced right below; it ends the whole
        // test, not just this case.
        ASSERT_NE(projector, nullptr);
        EXPECT_EQ(projector->getNativeResolution()[0], c.width);
        EXPECT_EQ(projector->getNativeResolution()[1], c.height);
        EXPECT_EQ(projector->getId(), L"12");
        EXPECT_EQ(projector->getName(), L"Stage");
        EXPECT_EQ(projector->getMac(), L"00:11:22:33:44:55");
        EXPECT_EQ(projector->getPassword(), L"pw");
        // The XML says ETHERNET, yet the communicator is the virtual one. Only the stored address
        // and port survive, as its location text.
        EXPECT_EQ(projector->getCommunicator()->getType(), getVirtualCommunicatorType());
        EXPECT_EQ(projector->getCommunicator()->getLocationDes(), L"127.0.0.1:3002");
        EXPECT_EQ(projector->getCommunicator()->getTypeDes(), L"Offline Projector");
    }
    PhantomProjectorBuilder builder;
    // The cast selects the overload that takes a communicator; that one builds nothing and returns
    // null.
    EXPECT_EQ(builder.build(static_cast<Communicator*>(nullptr)), nullptr);
}

TEST(PhantomProjectorBuilder, RefusesElementsWithoutTheirRequiredAttributes) {
    struct RefusalCase {
        std::wstring xml, message;
    };
    // Each entry lacks one required attribute. The last has a Projector element without Height,
    // which throws, whereas leaving the element out altogether is accepted and gives -1.
    const RefusalCase cases[] = {
        {L"<device type=\"OFP\" name=\"n\" UID=\"u\" version=\"1\"/>", L"Device password is invalid"},
        {L"<device name=\"n\" UID=\"u\" password=\"\" version=\"1\"/>", L"Device type is invalid"},
        {L"<device type=\"OFP\" name=\"n\" UID=\"u\" password=\"\"/>", L"Device version is invalid"},
        {L"<w>" + device + L"<Projector Width=\"10\"/></w>", L"Projector height is invalid"},
    };
    for (const auto& c : cases) {
        // Copying wide characters one by one into a narrow string works because these messages are
        // plain ASCII.
        SCOPED_TRACE(std::string(c.message.begin(), c.message.end()));
        try {
            buildFrom(c.xml);
            // Reached only if the builder did not throw, so an accepted element counts as a
            // failure.
            ADD_FAILURE() << "built";
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
            EXPECT_EQ(e.getFile(), XMLUtil::kSourceFile);
            // The four refusals share one reported file and line, so a change that moves the
            // reported position has to be matched here.
            EXPECT_EQ(e.getLine(), 144);
        }
    }
}

TEST(PhantomProjector, WritesItsIdEscapedAndTheConnectionAndReadsThemBack) {
    // An empty id must leave out the id element completely. The password "secret" is replaced by
    // an empty attribute.
    auto noId = offline(L"u", L"");
    std::wostringstream plain, connection;
    noId->toXml(plain, 0);
    // The connection is written separately at depth 1, the depth it has inside the device, so the
    // comparison below does not fix the connection's own format.
    noId->getCommunicator()->toXml(connection, 1);
    const std::wstring header = L"<device type=\"OFP\" name=\"Stage left\" UID=\"u\" password=\"\" version=\"2.1\">\n";
    EXPECT_EQ(plain.str(), header + connection.str() + L"</device>\n");

    // The id holds characters that XML must escape. release() ends the unique_ptr's ownership, so
    // the raw pointer passed to the constructor is no longer freed here.
    auto tricky = std::make_unique<PhantomProjector>(
        L"a<b>&\"c", L"Model***S", L"Stage", L"OFP", L"pw", L"1.0", Point<int, 2>{800, 600},
        ClientFactory::createEthernetCommunicator(L"127.0.0.1", 3002).release());
    std::wostringstream written;
    tricky->toXml(written, 0);
    EXPECT_NE(written.str().find(L"\t<id>a&lt;b&gt;&amp;&quot;c</id>\n"), std::wstring::npos);
    EXPECT_EQ(written.str().find(L"pw"), std::wstring::npos);  // the password stays out of documents
    // Reading back works although the password was dropped, because the builder refuses a missing
    // password attribute but accepts an empty one.
    auto reread = buildFrom(L"<w>" + written.str() + L"</w>");
    EXPECT_EQ(reread->getId(), L"a<b>&\"c");
    EXPECT_EQ(reread->getCommunicator()->getLocationDes(), L"127.0.0.1:3002");
}

// Registration is checked in the test's own process: ctest runs each test alone.
TEST(PhantomProjectorPlugin, RegistersTheOfflineTypeForVersionOneOnly) {
    // RTLD_NOW resolves the module's symbols at load, so an unresolved function shows up here and
    // not at a later call.
    void* module = dlopen(PHANTOMPROJECTOR_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto initialize =
        reinterpret_cast<hvl_initialize_device_plugin_fn>(dlsym(module, "hvl_initialize_device_plugin"));
    ASSERT_NE(initialize, nullptr);
    DeviceTypeManager& registry = DeviceTypeManager::getInstance();
    // Checked after loading, so it also shows that loading alone registers nothing; the type
    // appears through the initialize call.
    ASSERT_EQ(registry.getType(L"OFP"), nullptr);
    // An unsupported version returns -1 and must leave the registry untouched, so the later call
    // with 1 starts from the same state.
    EXPECT_EQ(initialize(2), -1);
    EXPECT_EQ(registry.getType(L"OFP"), nullptr);
    EXPECT_EQ(initialize(1), 0);
    const DeviceType* type = registry.getType(L"OFP");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getVersion(), L"1.0");
    EXPECT_EQ(type->getCategory(), L"Projector");
    EXPECT_EQ(type->getLocator(), nullptr);
    EXPECT_TRUE(registry.getBroadcastTypes().empty());
    EXPECT_EQ(getVirtualCommunicatorType(), L"OFFLINE");
}

// The calls the main window library binds: the offline type, and slot names given to the plug-in's
// own projectors only.
TEST(PhantomProjectorPlugin, OfflineEntriesNameTheSlotsOfItsOwnProjectors) {
    void* module = dlopen(PHANTOMPROJECTOR_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto type =
        reinterpret_cast<hvl_offline_communicator_type_fn>(dlsym(module, "hvl_offline_communicator_type"));
    const auto warp =
        reinterpret_cast<hvl_offline_set_memory_location_fn>(dlsym(module, "hvl_offline_set_warp_memory_location"));
    const auto blend =
        reinterpret_cast<hvl_offline_set_memory_location_fn>(dlsym(module, "hvl_offline_set_blend_memory_location"));
    const auto initialize =
        reinterpret_cast<hvl_initialize_device_plugin_fn>(dlsym(module, "hvl_initialize_device_plugin"));
    ASSERT_TRUE(type && warp && blend && initialize);
    // Must hold before the next line, since building a wstring from a null pointer is undefined.
    ASSERT_NE(type(), nullptr);
    EXPECT_EQ(std::wstring(type()), L"OFFLINE");
    EXPECT_EQ(warp(nullptr, 7, L"Hall"), hvl_offline_not_offline);
    EXPECT_EQ(blend(nullptr, 7, L"Hall"), hvl_offline_not_offline);

    ASSERT_EQ(initialize(1), 0);
    const DeviceType* registered = DeviceTypeManager::getInstance().getType(L"OFP");
    ASSERT_NE(registered, nullptr);
    Parsed parsed(L"<w>" + device + projector + L"</w>");
    // Going through the registered builder makes this a projector of the module, which the naming
    // calls accept; a null device gets hvl_offline_not_offline instead.
    std::unique_ptr<Device> built(registered->getBuilder()->build(parsed.root()));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(warp(built.get(), 7, L"Hall"), hvl_offline_done);
    EXPECT_EQ(blend(built.get(), 7, L"Hall"), hvl_offline_done);
    // A null name is stored as an empty one. The warp call raised the top slot to 7, so the blend
    // call for 7 added no warp entry, but 9 is above it and adds an unnamed warp slot and makes it
    // current.
    EXPECT_EQ(blend(built.get(), 9, nullptr), hvl_offline_done);
    auto& warping = interfaceOf<WarpInterface>(*built);
    EXPECT_EQ(warping.getWarpLocation(), 9);
    EXPECT_EQ(warping.getWarpNamesAndLocations().back(), (TestPatternItem{9, L""}));
    const auto& blends = warping.getBlendNamesAndLocations();
    // Guards the end() - 2 below, which needs at least two entries.
    ASSERT_GE(blends.size(), 2u);
    EXPECT_EQ(std::vector<TestPatternItem>(blends.end() - 2, blends.end()),
              (std::vector<TestPatternItem>{{7, L"Hall"}, {9, L""}}));
    EXPECT_EQ(interfaceOf<BlendingInterface>(*built).getBlendLocation(), 9);
    EXPECT_EQ(interfaceOf<MaskingInterface>(*built).getMaskLocation(), 9);
    // The projector has to be destroyed before the module is unloaded, because its destructor may
    // run code that lives there. Left to the end of the scope, it would run after dlclose.
    built.reset();
    dlclose(module);
}
