/*
 * Exercises document files end to end: XML text is put together by small helpers, written to a
 * temporary directory, loaded, and then checked through getters or compared byte for byte after a
 * save. A save stamps the time into the root element, so a test that compares saved bytes calls
 * setClock before save. The tests that connect projectors install a fake device manager, script
 * what it creates before connecting, and afterwards check that the document gives back only its
 * own holds. Failures are told apart by type: a PlyraException carries a kind, while parse errors
 * carry a message.
 */
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/IAbstractListModel.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/WarpBackgroundImage.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceManager.h"
#include "Testing/FakeDeviceType.h"
#include "DeviceHub/DeviceManager.h"
#include "Common/Utf.h"
#include "DecimalCommaLocale.h"
#include "DocumentTestSupport.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestXml.h"

#include <gtest/gtest.h>

using PlatformTesting::FakeDevice;
using PlatformTesting::FakeDeviceManager;
using PlatformTesting::FakeInterface;
using PlyraControl::Configuration;
using PlyraControl::MemoryLocation;
using PlyraControl::Set;
using PlyraControlTest::parseErrorOf;
using PlyraControlTest::readFile;
using PlyraControlTest::TempDir;
using PlyraControlTest::writeFile;

namespace {

// The single-digit month, day, hour and minute make zero padding visible: 2024, 3, 7, 9, 5, 0 has
// to come out of a save as 2024-03-07_09-05-00.
std::tm fixedTime() {
    return PlyraControlTest::localTime(2024, 3, 7, 9, 5, 0);
}

// PlyraManager takes wide file names while std::filesystem hands out narrow ones here, so the path
// is converted as UTF-8.
std::wstring wide(const std::filesystem::path& path) {
    return Common::utf8ToWide(path.string());
}

// A small document root around `children`.
std::string documentText(const std::string& rootAttributes, const std::string& children = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PlyraConfiguration " + rootAttributes + ">" + children +
           "</PlyraConfiguration>";
}

// The blend mode differs from the default "none", and no BlackLevelLocation is given. A later
// configuration element that resets the object can therefore be recognised by the mode going back
// to none.
const std::string kConfiguration =
    "<Configuration Name=\"Show\" WarpLocation=\"1\" BlendLocation=\"2\"><Blend><Mode>manualblend</Mode></Blend>"
    "</Configuration>";

// The UID is both the projector's identity in lookups and the key under which a Set in the
// configuration belongs to it. Width and height are the stored resolution that a device is
// compared with on connecting.
std::string projectorText(const std::string& uid, int width = 1920, int height = 1200) {
    return "<Projector Width=\"" + std::to_string(width) + "\" Height=\"" + std::to_string(height) +
           "\" PortraitMode=\"0\"><device type=\"FakeQ6M\" name=\"n\" UID=\"" + uid +
           "\" version=\"1.0\"><id>1</id></device></Projector>";
}

// The exception kind a call raises; -1 when none.
template <class Call>
int kindOf(Call call) {
    try {
        // Only PlyraException is turned into a number. An exception of an unrelated type passes
        // through and fails the calling test, so a returned -1 really means that the call
        // completed.
        call();
    } catch (const PlyraException& e) {
        // The kind is all the information such an exception carries; its message is expected to be
        // empty, and this is checked for each one that passes through here.
        EXPECT_EQ(e.getMessage(), L"");
        return e.getExceptionType();
    }
    return -1;
}

}  // namespace

TEST(PlyraManager, SavesTheExactEmptyDocument) {
    const TempDir dir;
    // With a decimal comma in force, a locale-dependent conversion would write 10,000000 for the
    // overlaps below instead of 10.000000.
    PlyraTest::DecimalCommaLocale comma;  // numbers stay in the C locale whatever the user's is
    ASSERT_TRUE(comma.active());
    PlyraManager document;
    document.setClock(fixedTime);
    document.save(wide(dir / "x.plyrax"), L"Plyra");
    // The comparison covers every byte: CRLF line ends, four-space indentation, attribute order,
    // and no line end after the closing root tag. The root also holds two versions, the file
    // format's 2.10.0 and the build's 2.11.0.4.
    EXPECT_EQ(
        readFile(dir / "x.plyrax"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!-- If you hand-modify this file, you may want to update the lastModifiedBy and lastModifiedTime fields "
        "-->\r\n"
        "<PlyraConfiguration version=\"2.10.0\" build=\"2.11.0.4\" xmlns=\"http://www.halvane.com/warping\" "
        "lastModifiedTime=\"2024-03-07_09-05-00\" lastModifiedBy=\"Plyra\">\r\n"
        "\r\n"
        "    <Configuration Name=\"Plyra\" WarpLocation=\"-1\" BlendLocation=\"-1\" BlackLevelLocation=\"-1\">\r\n"
        "        <QxrAddress></QxrAddress>\r\n"
        "        <Blend>\r\n"
        "            <Mode>none</Mode>\r\n"
        "            <PlanarHOverlap>10.000000</PlanarHOverlap>\r\n"
        "            <PlanarVOverlap>10.000000</PlanarVOverlap>\r\n"
        "            <UseBlendUndershootCompensation>1</UseBlendUndershootCompensation>\r\n"
        "            <PoseBlenderIgnoresOcclusions>false</PoseBlenderIgnoresOcclusions>\r\n"
        "            <BlendUndershootCompensation>40</BlendUndershootCompensation>\r\n"
        "            <BlendEdgeResampling>0</BlendEdgeResampling>\r\n"
        "        </Blend>\r\n"
        "    </Configuration>\r\n"
        "\r\n"
        "\r\n"
        "</PlyraConfiguration>");
    EXPECT_EQ(document.getFilename(), wide(dir / "x.plyrax"));
    EXPECT_EQ(document.getConfiguration()->getFilename(), L"");  // a save does not move the configuration
    EXPECT_EQ(document.getFilenameNoPath(), L"x.plyrax");
}

// The flags are bits: 1 turns on the check for too old files and 2 the check for too new ones. So
// 1.9 loads with flags 2, 2.11 loads with flags 1, and 3 is still refused with flags 2. Versions
// compare component by component, which puts 2.9 before 2.10; read as decimal fractions, 2.9 would
// lie above the current 2.10 and be refused.
TEST(PlyraManager, LoadsOnlyFilesInsideTheVersionWindow) {
    struct Case {
        const char* version;
        unsigned flags;
        int kind;  // -1: loads
    };
    const Case cases[] = {
        {"2.10", 3, -1},
        {"2.10.0", 3, -1},
        {"2.9", 3, -1},
        {"2.0", 3, -1},
        {"Rev2.10b", 3, -1},
        {"2.11", 3, PlyraException::FileVersionTooNew},
        {"1.9", 3, PlyraException::FileVersionTooOld},
        {"2.11", 0, -1},
        {"1.9", 0, -1},
        {"2.11", 1, -1},
        {"1.9", 2, -1},
        {"3", 2, PlyraException::FileVersionTooNew},
    };
    const TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " flags " << c.flags);
        // The same file is rewritten for each case with one projector and a configuration, so a
        // case that loads can also prove that the content after the version attribute was read.
        writeFile(dir / "v.plyrax", documentText(std::string("version=\"") + c.version + "\"",
                                                 projectorText("FakeQ6M-1") + kConfiguration));
        std::unique_ptr<PlyraManager> document;
        // The assignment happens inside the lambda, so after a refusal the pointer stays null and
        // only the kind is compared.
        EXPECT_EQ(kindOf([&] { document = PlyraManager::load(wide(dir / "v.plyrax"), c.flags); }), c.kind);
        if (c.kind == -1) {
            // An ASSERT, because the lines after it dereference the document.
            ASSERT_TRUE(document);
            EXPECT_EQ(document->getNumberOfProjectors(), 1);
            EXPECT_EQ(document->getFilename(), wide(dir / "v.plyrax"));
            // Loading names both the document and its configuration after the file, whereas a save
            // renames the document alone.
            EXPECT_EQ(document->getConfiguration()->getFilename(), wide(dir / "v.plyrax"));
        }
    }
}

// Three kinds of refusal are kept apart: a wrong root or missing version gives a parse error with
// a fixed message, broken XML gives HalvaneParseException, and an unreadable path gives a
// PlyraException of kind FileError. Root names are case-sensitive, so plyraConfiguration is
// refused like any foreign root.
TEST(PlyraManager, RefusesWhatIsNotAPlyraDocument) {
    const TempDir dir;
    const auto path = dir / "bad.plyrax";
    const std::pair<std::string, const wchar_t*> cases[] = {
        {"<plyraConfiguration version=\"2.10\"/>", L"Not a plyra document"},
        {"<Other version=\"2.10\"/>", L"Not a plyra document"},
        {documentText("build=\"2.11.0.4\""), L"Version missing"},
    };
    for (const auto& [text, message] : cases) {
        writeFile(path, text);
        EXPECT_EQ(parseErrorOf([&] { PlyraManager::load(wide(path), 3); }), message);
    }
    writeFile(path, "<PlyraConfiguration version=\"2.10\">");  // not well-formed
    EXPECT_THROW(PlyraManager::load(wide(path), 3), HalvaneParseException);
    // An external entity is never resolved: the document type is refused outright.
    writeFile(dir / "secret.txt", "secret");
    // The entity names a file that exists, so the refusal cannot come from a failed lookup. Apart
    // from the document type the root is a normal one with a supported version.
    writeFile(path, "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"" + (dir / "secret.txt").string() +
                        "\">]><PlyraConfiguration version=\"2.10\"><Configuration Name=\"&x;\" WarpLocation=\"1\" "
                        "BlendLocation=\"1\"/></PlyraConfiguration>");
    EXPECT_THROW(PlyraManager::load(wide(path), 3), HalvaneParseException);
    EXPECT_EQ(kindOf([&] { PlyraManager::load(wide(dir / "missing.plyrax"), 3); }), PlyraException::FileError);
    writeFile(path, documentText("version=\"2.x\""));
    EXPECT_NO_THROW(PlyraManager::load(wide(path), 3));  // letters are ignored: 2.0.0
    // An empty component at the end counts as zero, as "2.x" shows once its letter is dropped, but
    // an empty one between two dots does not: "2..1" raises std::invalid_argument rather than a
    // PlyraException.
    writeFile(path, documentText("version=\"2..1\""));
    EXPECT_THROW(PlyraManager::load(wide(path), 3), std::invalid_argument);
}

TEST(PlyraManager, ReadsTheLastModifierAlone) {
    const TempDir dir;
    const auto path = dir / "m.plyrax";
    PlyraManager document;
    document.setClock(fixedTime);
    // The name holds an ampersand and angle brackets, so it survives only if save escapes it and
    // the reader undoes the escaping. Both directions are checked, first in the raw bytes and then
    // through checkLastModifier.
    document.save(wide(path), L"Ann & <Bob>");
    EXPECT_NE(readFile(path).find("lastModifiedBy=\"Ann &amp; &lt;Bob&gt;\""), std::string::npos);
    std::wstring modifier, time;
    // The static call needs no loaded document; it fills its last two arguments from the root
    // attributes and returns true.
    EXPECT_TRUE(PlyraManager::checkLastModifier(wide(path), modifier, time));
    EXPECT_EQ(modifier, L"Ann & <Bob>");
    EXPECT_EQ(time, L"2024-03-07_09-05-00");
    EXPECT_NO_THROW(PlyraManager::load(wide(path), 3));

    // Each attribute is required on its own and has its own message. The third case carries both
    // attributes under a foreign root, which shows that the root name is checked here as well.
    const std::pair<std::string, const wchar_t*> cases[] = {
        {documentText("version=\"2.10\" lastModifiedTime=\"t\""), L"Last Modifier Missing"},
        {documentText("version=\"2.10\" lastModifiedBy=\"b\""), L"Last Modified Time Missing"},
        {"<Plyra lastModifiedBy=\"b\" lastModifiedTime=\"t\"/>", L"Not a plyra document"},
    };
    for (const auto& [text, message] : cases) {
        writeFile(path, text);
        EXPECT_EQ(parseErrorOf([&] { PlyraManager::checkLastModifier(wide(path), modifier, time); }), message);
    }
    EXPECT_EQ(kindOf([&] { PlyraManager::checkLastModifier(wide(dir / "none"), modifier, time); }),
              PlyraException::FileError);
}

// The second projector UID comes first in the file, so a list sorted by UID would fail the order
// check. A comment and an unknown element stand between the children and must be passed over
// without ending the read.
TEST(PlyraManager, ReadsRootChildrenInFileOrder) {
    const TempDir dir;
    const auto path = dir / "c.plyrax";
    const std::string image = "<WarpBackgroundImage Name=\"I\" Width=\"2\" Height=\"2\">AAAA</WarpBackgroundImage>";
    writeFile(path, documentText("version=\"2.10\"",
                                 "<!-- note -->" + projectorText("FakeQ6M-2") + kConfiguration + image + "<Other/>" +
                                     projectorText("FakeQ6M-1") +
                                     "<Configuration Name=\"Second\" WarpLocation=\"5\" BlendLocation=\"6\"/>"));
    auto document = PlyraManager::load(wide(path), 3);
    EXPECT_EQ(document->getProjectorUIDs(),
              (std::vector<PlyraProjectorUID>{PlyraProjectorUID(L"FakeQ6M-2"), PlyraProjectorUID(L"FakeQ6M-1")}));
    // The second configuration element reads into the same configuration, resetting it.
    EXPECT_EQ(document->getConfiguration()->getMemoryLocation(), MemoryLocation(5, 6, -1, L"Second"));
    EXPECT_EQ(document->getConfiguration()->getBlendMode(), BlendModeNone);
    // Background images are found by exact name: "I" matches and "i" does not.
    ASSERT_NE(document->getWarpBkgndImgByName(L"I"), nullptr);
    EXPECT_EQ(document->getWarpBkgndImgByName(L"i"), nullptr);

    // 7 is the two version checks (3) plus the bit 4, which skips the projector elements. The
    // configuration is still read, down to its second element.
    document = PlyraManager::load(wide(path), 7);  // without projectors
    EXPECT_EQ(document->getNumberOfProjectors(), 0);
    EXPECT_EQ(document->getConfiguration()->getMemoryLocation().name(), L"Second");
}

// A failed save must change neither the file nor the document's name. The document is altered
// after the first save so that a rewritten file would differ from the old bytes, and it is renamed
// so that taking over the target path would show.
TEST(PlyraManager, ASaveThatCannotWriteLeavesTheOldFileAndName) {
    const TempDir dir;
    const auto path = dir / "show.plyrax";
    PlyraManager document;
    document.setClock(fixedTime);
    document.save(wide(path), L"Plyra");
    const std::string before = readFile(path);
    document.getConfiguration()->setQXRAddress(L"changed");
    document.setFilename(L"/elsewhere/old.plyrax");
    // The three conditions are folded into one bool for the helper, which takes a callable. File
    // and name are checked once more after it returns.
    PlyraControlTest::expectWithoutWriteAccess(dir.path(), [&] {
        const bool refused = kindOf([&] { document.save(wide(path), L"Plyra"); }) == PlyraException::FileError;
        return refused && document.getFilename() == L"/elsewhere/old.plyrax" && readFile(path) == before;
    });
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(document.getFilename(), L"/elsewhere/old.plyrax");
}

// The address contains an ampersand, which XML must escape, as well as a port and a query. Loading
// and saving it again has to give the same bytes, so nothing may be lost or escaped twice.
TEST(PlyraManager, KeepsANamedSceneService) {
    const TempDir dir;
    PlyraManager document;
    document.setClock(fixedTime);
    document.setQxrAddress(L"wss://scene.example.org:8443/route?a=1&b=2");
    document.save(wide(dir / "q.plyrax"), L"Plyra");
    auto reread = PlyraManager::load(wide(dir / "q.plyrax"), 3);
    EXPECT_EQ(reread->getConfiguration()->getQXRAddress(), L"wss://scene.example.org:8443/route?a=1&b=2");
    reread->setClock(fixedTime);
    reread->save(wide(dir / "q2.plyrax"), L"Plyra");
    EXPECT_EQ(readFile(dir / "q2.plyrax"), readFile(dir / "q.plyrax"));

    // Connecting is the QXRConnection tests' business, on a service of their own.
    PlyraTest::LogCapture capture("Plyra.PlyraControl.PlyraManager");
    PlyraManager().initializeQXRConnections();  // no service named: nothing to say
    EXPECT_TRUE(capture.entries().empty());
}

// Lookup by UID is case-sensitive, lookup by MAC address is not, and neither accepts a partial
// match. The devices are declared before the document, so they are destroyed after it and its
// projectors do not outlive them.
TEST(PlyraManager, KeepsItsProjectorsAndAnswersLookups) {
    FakeDevice::Config config;
    config.with({FakeInterface::Status});
    config.uid = L"A";
    config.mac = L"00:1A:2B:3C:4D:5E";
    FakeDevice wide1920(config);
    config.uid = L"B";
    config.mac = L"00:00:00:00:00:01";
    config.nativeResolution = {1024, 768};
    FakeDevice small(config);

    PlyraManager document;
    // The maximum depends on the projectors held: 400 with none, 480 with the first, still 480
    // when the 1024x768 one joins, and 307 once only that one is left. It therefore has to be
    // asked for again after projectors are added or removed.
    EXPECT_EQ(document.getBlendUndershootHandlingMaximum(), 400);
    PlyraProjector* first = document.newProjector(&wide1920);
    EXPECT_EQ(document.getBlendUndershootHandlingMaximum(), 480);
    PlyraProjector* second = document.newProjector(&small);
    EXPECT_EQ(document.getBlendUndershootHandlingMaximum(), 480);
    // Adding a projector that the document already holds changes nothing; without that check the
    // list below would contain it twice.
    document.addProjector(first);  // already there
    EXPECT_EQ(document.getProjectors(), (std::vector<PlyraProjector*>{first, second}));
    EXPECT_EQ(document.getProjectorByUID(PlyraProjectorUID(L"B")), second);
    EXPECT_EQ(document.getProjectorByUID(PlyraProjectorUID(L"b")), nullptr);
    EXPECT_EQ(document.getProjectorByMac(L"00:1a:2b:3c:4d:5e"), first);
    EXPECT_EQ(document.getProjectorByMac(L"00:1a:2b:3c:4d:5"), nullptr);
    // Null is accepted and ignored, so the list still holds both projectors before the real
    // removal.
    document.removeProjector(nullptr);
    document.removeProjector(first);
    EXPECT_EQ(document.getProjectors(), (std::vector<PlyraProjector*>{second}));
    EXPECT_EQ(document.getBlendUndershootHandlingMaximum(), 307);
}

// A forward slash decides where the name starts, and a backslash counts only when there is no
// forward slash. So C:/dir\file.plyrax yields dir\file.plyrax, while C:\dir\f.plyrax yields
// f.plyrax.
TEST(PlyraManager, FileNameHelpers) {
    const std::pair<const wchar_t*, const wchar_t*> names[] = {
        {L"C:/dir\\file.plyrax", L"dir\\file.plyrax"},
        {L"C:\\dir\\f.plyrax", L"f.plyrax"},
        {L"bare.plyrax", L"bare.plyrax"},
        {L"/home/ann/show.plyrax", L"show.plyrax"},
    };
    for (const auto& [path, name] : names)
        EXPECT_EQ(PlyraManager::filename(path), name);
    // The extension is compared with its case, so a.PLYRAX gets a second one. An empty name is not
    // refused and becomes the bare extension.
    const std::pair<const wchar_t*, const wchar_t*> extended[] = {
        {L"a.plyrax", L"a.plyrax"},
        {L"a.PLYRAX", L"a.PLYRAX.plyrax"},
        {L"a", L"a.plyrax"},
        {L"", L".plyrax"},
    };
    for (const auto& [path, result] : extended)
        EXPECT_EQ(PlyraManager::makePlyraFilename(path), result);
    EXPECT_EQ(PlyraManager::getPlyraFilenameExtension(), L".plyrax");
    // The first two versions are the bounds of the load checks above: files from 2.0.0 up to
    // 2.10.0 pass with both flags set.
    EXPECT_EQ(PlyraManager::getFileFormatVersion().toString(), "2.10.0");
    EXPECT_EQ(PlyraManager::getMinimumSupportedFileFormatVersion().toString(), "2.0.0");
    EXPECT_EQ(PlyraManager::getFirstMapperMaskVersion().toString(), "2.5.0");
}

// The model offers only slots that all devices share: the ranges 0-15, 1-15 and 0-7 overlap in 1
// to 7, the highest lower bound and the lowest upper one. Passing true puts the extra value -2 in
// front, so default index 1 is slot 1; passing false leaves that row out.
TEST(PlyraManager, BuildsTheSlotModelFromTheDevices) {
    const std::pair<int, int> ranges[] = {{0, 15}, {1, 15}, {0, 7}};
    // Holding the devices by pointer keeps their addresses valid while the vector grows, since the
    // projectors keep using them. Declared before the document, the vector is also destroyed after
    // it.
    std::vector<std::unique_ptr<FakeDevice>> devices;
    PlyraManager document;
    for (size_t i = 0; i < 3; ++i) {
        FakeDevice::Config config;
        config.with({FakeInterface::Warp});
        config.uid = L"D" + std::to_wstring(i);
        devices.push_back(std::make_unique<FakeDevice>(config));
        // The range is scripted before the device is given to the document, so the answer is ready
        // whenever the document asks for it.
        devices.back()->script(L"WarpInterface", L"getWarpMemLocRange").returns(ranges[i]);
        document.newProjector(devices.back().get());
    }
    const auto model = document.createMemoryLocationModel(true);
    std::vector<int> values;
    for (int row = 0; row < model->itemCount(); ++row)
        values.push_back(model->toModelValue(row));
    EXPECT_EQ(values, (std::vector<int>{-2, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(model->getDefaultIndex(), 1);
    EXPECT_EQ(PlyraManager().createMemoryLocationModel(false)->toModelValue(0), 1);
}

// Follows four projectors through connecting, replacing a device, removing and connecting again.
// Projectors load in file order, so projectors[i] has the UID FakeQ6M-(i+1) throughout the setup.
TEST(PlyraManager, ConnectsTheStoredProjectorsThroughTheDeviceManager) {
    PlyraControlTest::fakeProjectorType();
    const TempDir dir;
    const auto path = dir / "d.plyrax";
    auto setXml = [](const std::string& uid) {
        Set set(PlyraProjectorUID(Common::utf8ToWide(uid)), {1920, 1200}, L"S", {3, 3});
        return Common::wideToUtf8(set.toXml());
    };
    const std::string configuration = "<Configuration Name=\"Show\" WarpLocation=\"1\" BlendLocation=\"2\">" +
                                      setXml("FakeQ6M-1") + setXml("FakeQ6M-2") + setXml("FakeQ6M-3") +
                                      setXml("FakeQ6M-4") + "</Configuration>";
    writeFile(path, documentText("version=\"2.10\"", projectorText("FakeQ6M-1") + projectorText("FakeQ6M-2") +
                                                         projectorText("FakeQ6M-3") + projectorText("FakeQ6M-4") +
                                                         configuration));
    auto document = PlyraManager::load(wide(path), 3);
    // A copy of the list, so the indices keep their meaning after projectors are removed from the
    // document further down.
    const auto projectors = document->getProjectors();

    FakeDeviceManager manager;
    manager.install();
    // 1 is built by its type and alive; 2 is not alive; 3 cannot be built; 4 has another resolution.
    FakeDevice::Config dead;
    dead.uid = L"FakeQ6M-2";
    auto deadDevice = std::make_unique<FakeDevice>(dead);
    deadDevice->script(L"Device", L"isAlive").returns(false);
    // The manager is told what to create by the stored device snippet, so each script applies to
    // one projector. The first has none and is built by the registered fake type instead.
    manager.scriptCreate(projectors[1]->getDeviceSnippet(), std::move(deadDevice));
    manager.scriptCreateFailure(projectors[2]->getDeviceSnippet(), HalvaneParseException(L"no such type"));
    FakeDevice::Config other;
    other.uid = L"FakeQ6M-4";
    other.with({FakeInterface::Status});
    other.nativeResolution = {1920, 1080};
    manager.scriptCreate(projectors[3]->getDeviceSnippet(), std::make_unique<FakeDevice>(other));

    std::vector<PlyraProjector*> failed{nullptr};  // an entry from earlier stays
    // One failure does not stop the others: the call goes through all projectors, appends the
    // failed ones in document order and returns false if there were any. It does not clear the
    // vector.
    EXPECT_FALSE(document->connectToDevices(failed, &manager));
    EXPECT_EQ(failed, (std::vector<PlyraProjector*>{nullptr, projectors[1], projectors[2], projectors[3]}));
    ASSERT_NE(projectors[0]->getDevice(), nullptr);
    EXPECT_EQ(projectors[0]->getDevice()->getUID(), L"FakeQ6M-1");
    // A device whose 1920x1080 differs from the stored 1920x1200 is not kept by the projector,
    // even though it was created.
    EXPECT_EQ(projectors[3]->getDevice(), nullptr);
    EXPECT_NE(document->getConfiguration()->getSet(PlyraProjectorUID(L"FakeQ6M-4")), nullptr);  // not moved

    // A replacement device re-keys the set; the connected projectors then connect again.
    FakeDevice::Config replacement;
    replacement.uid = L"FakeQ6M-9";
    replacement.with({FakeInterface::Status});
    replacement.nativeResolution = {1920, 1200};
    FakeDevice spare(replacement);
    // The spare has the stored resolution, so the projector accepts it. Projector and set must
    // change to the new UID together, or the projector would no longer find its set.
    EXPECT_TRUE(document->replaceProjectorsDevice(PlyraProjectorUID(L"FakeQ6M-4"), &spare, &manager));
    EXPECT_EQ(document->getConfiguration()->getSet(PlyraProjectorUID(L"FakeQ6M-4")), nullptr);
    EXPECT_NE(document->getConfiguration()->getSet(PlyraProjectorUID(L"FakeQ6M-9")), nullptr);
    EXPECT_EQ(projectors[3]->getUID().asString(), L"FakeQ6M-9");
    // An unknown UID is answered with false instead of an exception.
    EXPECT_FALSE(document->replaceProjectorsDevice(PlyraProjectorUID(L"nobody"), &spare, &manager));

    std::vector<PlyraProjector*> none;
    // Without the dead projector and the one that cannot be built, only projectors with usable
    // devices remain, so connecting succeeds and leaves the list empty.
    document->removeProjector(projectors[1]);
    document->removeProjector(projectors[2]);
    EXPECT_TRUE(document->connectToDevices(none, &manager));
    EXPECT_TRUE(none.empty());

    // The devices belong to the manager: the document gives back its holds and no more.
    Device* device = document->getProjectors()[0]->getDevice();
    document.reset();
    EXPECT_GE(manager.getHoldCount(device), 1);
    EXPECT_TRUE(dynamic_cast<FakeDevice&>(*device).log().violations().empty());
}

namespace {

// Has to equal the time stored in the example files; otherwise their saved copies would differ in
// lastModifiedTime.
std::tm exampleTime() {
    return PlyraControlTest::localTime(2025, 1, 15, 12, 0, 0);
}

std::filesystem::path example(const char* name) {
    return std::filesystem::path(PLYRA_EXAMPLES_DIR) / name;
}

// Loads `path` with both version checks and saves it to `to` at the examples' time.
void loadAndSave(const std::filesystem::path& path, const std::filesystem::path& to) {
    auto document = PlyraManager::load(wide(path), 3);
    document->setClock(exampleTime);
    document->save(wide(to), L"Plyra");
}

}  // namespace

// Each example goes through load and save twice, first under the usual locale and then with a
// decimal comma, which would expose locale-dependent number parsing as well as writing.
TEST(PlyraManager, TheExamplesLoadAndSaveToTheSameBytes) {
    const TempDir dir;
    for (const bool decimalComma : {false, true}) {
        // Created inside the loop, so its lifetime ends with the pass that needs it.
        std::unique_ptr<PlyraTest::DecimalCommaLocale> locale;
        if (decimalComma) {
            locale = std::make_unique<PlyraTest::DecimalCommaLocale>();
            ASSERT_TRUE(locale->active());
        }
        for (const char* name : {"two-projector-wall.plyrax", "three-projector-stage.plyrax"}) {
            SCOPED_TRACE(testing::Message() << name << (decimalComma ? " with a decimal comma" : ""));
            const std::string original = readFile(example(name));
            ASSERT_FALSE(original.empty());
            loadAndSave(example(name), dir / "first.plyrax");
            EXPECT_EQ(readFile(dir / "first.plyrax"), original);
            // The second round starts from the first result, so it still tells whether saving is
            // stable if the first comparison has failed.
            loadAndSave(dir / "first.plyrax", dir / "second.plyrax");
            EXPECT_EQ(readFile(dir / "second.plyrax"), readFile(dir / "first.plyrax"));
        }
    }
}

// Connecting goes through a temporary manager, and the global one takes the devices over later.
// The projectors keep the same device pointers across the move, so ownership changes without a new
// connection.
TEST(PlyraManager, OpensIntoATemporaryDeviceManagerThatIsAdoptedAfterwards) {
    PlyraControlTest::fakeProjectorType();
    const TempDir dir;
    const auto path = dir / "open.plyrax";
    std::string sets;
    for (const wchar_t* uid : {L"FakeQ6M-1", L"FakeQ6M-2"})
        sets += Common::wideToUtf8(Set(PlyraProjectorUID(uid), {1920, 1200}, L"S", {3, 3}).toXml());
    writeFile(path, documentText("version=\"2.10\"", projectorText("FakeQ6M-1") + projectorText("FakeQ6M-2") +
                                                         "<Configuration Name=\"a\" WarpLocation=\"1\" "
                                                         "BlendLocation=\"1\">" +
                                                         sets + "</Configuration>"));
    FakeDeviceManager global;
    global.install();
    std::unique_ptr<IDeviceManager> temporary(DeviceManager::getTemporaryInstance());

    auto document = PlyraManager::load(wide(path), 3);
    std::vector<PlyraProjector*> failed;
    ASSERT_TRUE(document->connectToDevices(failed, temporary.get()));
    // Collected before the adoption, in document order: the global manager must afterwards list
    // the same pointers in the same order, and the document is gone when the holds are counted.
    std::vector<Device*> devices;
    for (PlyraProjector* projector : document->getProjectors())
        devices.push_back(projector->getDevice());
    global.adoptDevices(temporary.get());
    EXPECT_TRUE(temporary->getDevices().empty());
    EXPECT_EQ(global.getDevices(), devices);

    document.reset();  // each projector gives its own hold back; the manager keeps the devices
    for (Device* device : devices) {
        // Exactly one hold is left, the manager's own. Two would mean that a projector had not
        // given its hold back, and none that it had given back too much.
        EXPECT_EQ(global.getHoldCount(device), 1);
        EXPECT_FALSE(dynamic_cast<FakeDevice&>(*device).isReleased());
        EXPECT_TRUE(dynamic_cast<FakeDevice&>(*device).log().violations().empty());
    }
}

// Uses an example with three sets side by side at columns 0 to 2. The middle one has a neighbour
// on both sides and so two edge blends; the outer ones have one each.
TEST(PlyraManager, ADocumentOfThreeProjectorsKeepsEverythingItHolds) {
    const auto document = PlyraManager::load(wide(example("three-projector-stage.plyrax")), 3);
    ASSERT_EQ(document->getNumberOfProjectors(), 3);
    const auto configuration = document->getConfiguration();
    EXPECT_EQ(configuration->getMemoryLocation(), MemoryLocation(3, 3, 4, L"Stage"));
    EXPECT_EQ(configuration->getBlendMode(), BlendModeManual);
    ASSERT_EQ(configuration->getSetCount(), 3);
    const std::wstring names[] = {L"Stage left", L"Stage centre", L"Stage right"};
    const int edgeBlends[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        PlyraProjector* projector = document->getProjectors()[static_cast<size_t>(i)];
        EXPECT_EQ(projector->getScreenDimensions(), (Point<int, 2>{1920, 1200}));
        Set* set = configuration->getSet(projector->getUID());  // each projector finds its set again
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->getName(), names[i]);
        EXPECT_EQ(set->getCanvasPosition(), (Point<int, 2>{i, 0}));
        // The warp kinds are mixed on purpose of coverage: the middle set has a mesh and the outer
        // two an RBF, so both forms are read from one file and neither may appear in the wrong
        // set.
        EXPECT_EQ(set->getForwardMapMesh() != nullptr, i == 1);
        EXPECT_EQ(set->getForwardMapRBF() != nullptr, i != 1);
        EXPECT_EQ(set->getBlend()->getNumEdgeBlends(), edgeBlends[i]);
        EXPECT_NE(document->getWarpBkgndImgByName(set->getWarpBkImgName()), nullptr);
        EXPECT_EQ(set->getBlend()->getMode(), BlendModeManual);
    }
    // Three sets each find an image by name among only two images, so at least two sets share one.
    EXPECT_EQ(document->getWarpBackgroundImages().size(), 2u);
    EXPECT_EQ(document->getWarpBkgndImgByName(L"Grid")->getImgData().substr(0, 8), "iVBORw0K");  // a PNG
    // The black level is never stored.
    EXPECT_EQ(readFile(example("three-projector-stage.plyrax")).find("<BlackLevel"), std::string::npos);
}
