/*
 * Runs PlyraModel against fake devices and checks what it does to its document, its signals and
 * the holds on devices. The ModelWorld fixture lends the settings, the device manager, the call
 * log and makeProjector, so a test builds a model, adds projectors to it and then drives it
 * directly. Results are read back along several paths at once: the configuration's sets, signal
 * spies, the manager's hold counts and the calls the fakes have logged. The fixture's members
 * outlive the models in a test body, so tests that build several models in a loop share one
 * manager and one log.
 */
#include "ModelTestSupport.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "PlyraMain/shell/WarpEvaluator.h"
#include "DeviceManager/MultiDevice/MultiDevice.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "Common/XmlParse.h"
#include "Device/AbstractDevice.h"
#include "Devices/DeviceCasts.h"
#include "Communicator/DeviceException.h"
#include "RecordingMessageHook.h"
#include "WaitUntil.h"

#include <QDesktopServices>
#include <QMetaType>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QUrl>

#include <dirent.h>

#include <fstream>
#include <string>

using PlatformTesting::FakeDevice;
using PlyraControl::MemoryLocation;
using PlyraControl::Set;
using PlyraMainTest::ModelWorld;

namespace {

// The threads of this process that carry the draw thread's name.
int drawThreads() {
    // Linux lists each thread of the process as a numbered directory under /proc/self/task and
    // keeps its name in the file comm. The count is a snapshot, so callers that expect a change
    // poll for it with waitUntil. If the directory can't be opened the result is 0.
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.')
                continue;
            // A thread may end between readdir and this open. The stream then fails, the name
            // stays empty and the thread isn't counted.
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            // getline has dropped the newline, so an exact comparison works. The kernel keeps at
            // most 15 characters of a thread name, and this one has 12.
            if (name == "TestPatterns")
                ++count;
        }
        closedir(tasks);
    }
    return count;
}

// Differs from kInvalidMemoryLocation, so a test can tell a location that was reset from one that
// was left alone.
const MemoryLocation kValidLocation(3, 4, 5, L"Stage");

// A set of `uid` whose warp is a mesh of `columns` x `rows`, read back as a document holds it.
std::unique_ptr<Set> meshSet(const std::wstring& uid, int columns, int rows) {
    // A Set made from a resolution writes its warp as an RBFWarp element. There the element's text
    // is swapped for that of a mesh and the result parsed again. The function returns null if the
    // element isn't found, so callers check for that first.
    const Set plain(PlyraProjectorUID(uid), {1920, 1200}, L"Mesh", {3, 3});
    std::wstring xml = plain.toXml();
    const size_t begin = xml.find(L"<RBFWarp");
    const std::wstring endTag = L"</RBFWarp>";
    const size_t end = xml.find(endTag);
    if (begin == std::wstring::npos || end == std::wstring::npos)
        return nullptr;
    // The end position is where the closing tag starts, so the tag's own length is added to remove
    // it too. With begin at 100 and end at 300, the 10 characters of the tag make it 210
    // characters to replace.
    xml.replace(begin, end + endTag.size() - begin, ForwardMapMesh(columns, rows, {1920, 1200}).toXml());
    // Held in a local so that the root element stays alive while the Set's constructor reads it.
    const auto document = Common::Xml::parseText(std::wstring_view(xml));
    return std::make_unique<Set>(document->getDocumentElement(), nullptr, L"");
}

}  // namespace

TEST_F(ModelWorld, ConstructionRegistersTheTypesAndStartsTheDrawThread) {
    // The baseline: with no draw thread at the start, the single one counted later must belong to
    // this model.
    ASSERT_EQ(drawThreads(), 0);
    {
        // The model sits in a block of its own so that its destructor has run before the threads
        // are counted for the last time.
        PlyraModel model;
        // Qt looks these up by their exact text, and a queued signal can carry an argument only if
        // its type is known to the metatype system. The names must therefore match the registered
        // spelling, scope included.
        for (const char* name : {"PlyraProjectorUID", "TestPatternInterface::TestPatternColour",
                                 "TestPatternDrawManager::TestPatternDrawState", "std::vector<Point2I>",
                                 "HVLMessageBoxType", "PlyraModel::UserResponseCallbacks"}) {
            SCOPED_TRACE(name);
            EXPECT_NE(QMetaType::type(name), int(QMetaType::UnknownType));
        }
        EXPECT_EQ(model.getSendEnabled(), 143);
        ASSERT_NE(model.getTestPatternManager(), nullptr);
        EXPECT_TRUE(model.getTestPatternManager()->thread()->isRunning());
        EXPECT_NE(model.getTestPatternManager()->thread(), QThread::currentThread());
        // The thread names itself as it starts.
        EXPECT_TRUE(PlyraTest::waitUntil([&] { return drawThreads() == 1; }, "the draw thread runs"));
        EXPECT_FALSE(model.getBlendStateManager()->isRunning());  // the main window starts it
        EXPECT_TRUE(model.getProjectorSelection()->listIsEmpty());
        EXPECT_FALSE(model.hasAtLeastOneProjector());
        EXPECT_FALSE(model.isSending());

        // The flags are bits of one number. Clearing both layers takes 143 down to 13, a drop of
        // 130 = 128 + 2, and setting ScreenMask again gives 141. So ScreenMask is the bit 128 and
        // Blend the bit 2, and changing one leaves the others as they were.
        model.setEnableSendFlag(ProjectorLayer::Blend, false);
        model.setEnableSendFlag(ProjectorLayer::ScreenMask, false);
        EXPECT_EQ(model.getSendEnabled(), 13);
        model.setEnableSendFlag(ProjectorLayer::ScreenMask, true);
        EXPECT_EQ(model.getSendEnabled(), 141);
    }
    // Destroyed at once: its thread is gone with it.
    EXPECT_TRUE(PlyraTest::waitUntil([&] { return drawThreads() == 0; }, "the draw thread ends"));
}

// Adding a projector has four visible effects: a set in the configuration, one projectorAdded
// signal, a warp sized by the settings and a memory location made invalid. A refused one has none
// of them.
TEST_F(ModelWorld, AddedProjectorsGetASetWithTheConfiguredWarpAndAnInvalidLocation) {
    struct Case {
        const char* ini;
        Point<int, 2> warp;
    };
    // Without settings the warp is 3 x 3. The second case uses unequal sides, 5 and 4, so that
    // swapped columns and rows would show.
    const Case cases[] = {
        {"", {3, 3}},
        {"[General]\r\noptionWarpResolutionX=5\r\noptionWarpResolutionY=4\r\n", {5, 4}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // Written before the model is built, so the values are in place whenever the model comes
        // to read them.
        ASSERT_TRUE(settings.writeIniText(QString::fromUtf8(c.ini)));
        PlyraModel model;
        std::vector<Set*> added;
        QObject::connect(&model, &PlyraModel::projectorAdded, [&](Set* set) { added.push_back(set); });
        const auto configuration = model.document->getConfiguration();
        // Set to a valid location first; otherwise the invalid one expected below could simply be
        // the starting value.
        configuration->setMemoryLocation(kValidLocation);

        // The fixture and its manager are shared by both cases, so each takes an identifier of its
        // own: P-0, then P-1.
        const std::wstring uid = L"P-" + std::to_wstring(n++);
        PlyraProjector* projector = makeProjector(uid, L"Left wall");
        EXPECT_TRUE(model.addProjector(projector));
        ASSERT_EQ(added.size(), 1u);
        Set* set = configuration->getSet(PlyraProjectorUID(uid));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(added[0], set);
        EXPECT_EQ(set->getForwardMap()->getResolution(), c.warp);
        EXPECT_EQ(set->getResolution(), (Point<int, 2>{1920, 1200}));
        EXPECT_EQ(set->getName(), PlyraProjector::suggestNameForChannel(projector->getDevice()));
        EXPECT_EQ(configuration->getMemoryLocation(), MemoryLocation::kInvalidMemoryLocation);
        EXPECT_EQ(model.getProjectorList(), (std::set<PlyraProjector*>{projector}));

        // The same identifier again: nothing added, nothing announced, the location kept; the
        // second projector is destroyed and its device hold given back.
        configuration->setMemoryLocation(kValidLocation);
        Device* device = projector->getDevice();
        // Read before the second projector exists, so the comparison after the call covers both
        // the hold it takes and the one it gives back.
        const int holds = manager.getHoldCount(device);
        EXPECT_FALSE(model.addProjector(new PlyraProjector(device, &manager)));
        EXPECT_EQ(added.size(), 1u);
        EXPECT_EQ(configuration->getSetCount(), 1);
        EXPECT_EQ(model.document->getNumberOfProjectors(), 1);
        EXPECT_EQ(configuration->getMemoryLocation(), kValidLocation);
        EXPECT_EQ(manager.getHoldCount(device), holds);
        // The very projector again changes nothing either.
        EXPECT_FALSE(model.addProjector(projector));
        EXPECT_EQ(model.document->getNumberOfProjectors(), 1);
    }
}

TEST_F(ModelWorld, AddsListsAndForgetsSetsWithoutProjector) {
    PlyraModel model;
    // The result tells whether anything was added, so an empty list gives false.
    EXPECT_FALSE(model.addProjectorsToModel({}));
    EXPECT_FALSE(model.hasAtLeastOneProjector());
    EXPECT_TRUE(model.addProjectorsToModel({makeProjector(L"A", L"a"), makeProjector(L"B", L"b")}));
    EXPECT_EQ(model.document->getNumberOfProjectors(), 2);
    EXPECT_TRUE(model.hasAtLeastOneProjector());

    const auto configuration = model.document->getConfiguration();
    // This set goes straight into the configuration, past addProjector, and so has no projector
    // behind it.
    configuration->addSet(
        std::make_unique<Set>(PlyraProjectorUID(L"orphan"), Point<int, 2>{800, 600}, L"o", Point<int, 2>{3, 3}));
    QSignalSpy removed(&model, &PlyraModel::projectorRemoved);
    model.removeNonExistentProjectors();
    // The sets of A and B stay. Dropping the orphan isn't announced through projectorRemoved,
    // since no projector left the document.
    EXPECT_EQ(configuration->getSetCount(), 2);
    EXPECT_EQ(configuration->getSet(PlyraProjectorUID(L"orphan")), nullptr);
    EXPECT_EQ(removed.count(), 0);
}

// The limit is applied by kind of warp. A mesh needs 5 along each side, so 4 x 5 and 5 x 4 both
// fall short, while a warp of free points is judged by their number: 25 is enough and 24 is not.
TEST_F(ModelWorld, KeystoneModeNeedsFiveByFiveOrTwentyFivePoints) {
    struct Case {
        const char* name;
        // A factory rather than a finished set: the table is const, and a unique_ptr in it
        // couldn't be moved into the configuration.
        std::function<std::unique_ptr<Set>()> make;
        bool below;
    };
    const Case cases[] = {
        {"mesh 4 x 5", [] { return meshSet(L"S", 4, 5); }, true},
        {"mesh 5 x 4", [] { return meshSet(L"S", 5, 4); }, true},
        {"mesh 5 x 5", [] { return meshSet(L"S", 5, 5); }, false},
        {"points 5 x 5",
         [] {
             return std::make_unique<Set>(PlyraProjectorUID(L"S"), Point<int, 2>{1920, 1200}, L"s",
                                          Point<int, 2>{5, 5});
         },
         false},
        {"24 points",
         [] {
             auto set =
                 std::make_unique<Set>(PlyraProjectorUID(L"S"), Point<int, 2>{1920, 1200}, L"s", Point<int, 2>{5, 5});
             // Takes the warp from 25 points to 24, one short of the limit.
             set->getForwardMapRBF()->resample(24);
             return set;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlyraModel model;
        EXPECT_FALSE(model.isBelowMinimumResolutionForKeystoneMode());  // no sets
        std::unique_ptr<Set> set = c.make();
        ASSERT_NE(set, nullptr);
        // Confirms that resampling really left 24 points, without which the case would say nothing
        // about the limit. The std::string makes this a comparison of text and not of pointers.
        if (c.name == std::string("24 points")) {
            ASSERT_EQ(set->getForwardMapRBF()->getRadialBasisFunction()->numPoints(), 24);
        }
        // The configuration takes ownership here, so whatever needs the local pointer has to come
        // before this line.
        model.document->getConfiguration()->addSet(std::move(set));
        EXPECT_EQ(model.isBelowMinimumResolutionForKeystoneMode(), c.below);
    }
}

// Evaluators are made on first request and kept by projector identifier. An identifier without a
// projector gives null and creates nothing usable.
TEST_F(ModelWorld, KeepsOneWarpEvaluatorPerProjector) {
    PlyraModel model;
    model.addProjector(makeProjector(L"A", L"a"));
    WarpEvaluator* first = model.getWarpEvaluator(PlyraProjectorUID(L"A"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(model.getWarpEvaluator(PlyraProjectorUID(L"A")), first);
    EXPECT_EQ(model.getWarpEvaluator(PlyraProjectorUID(L"unknown")), nullptr);

    // The model's announcement of a removal cancels the evaluator's job.
    const int before = first->currentRequest();
    Q_EMIT model.projectorAboutToBeRemoved(PlyraProjectorUID(L"A"));
    EXPECT_EQ(first->currentRequest(), before + 1);
    model.cancelAllWarpEvaluatorJobs();
    EXPECT_EQ(first->currentRequest(), before + 2);

    model.removeWarpEvaluator(PlyraProjectorUID(L"A"));
    WarpEvaluator* second = model.getWarpEvaluator(PlyraProjectorUID(L"A"));
    ASSERT_NE(second, nullptr);
    // The number tells the two apart, as the old one had counted up by at least 2. Comparing
    // addresses wouldn't do, because freed memory may be handed out again.
    EXPECT_EQ(second->currentRequest(), 0);  // a new one

    model.warpBackgroundImageData.push_back(QByteArray("aW1hZ2U="));
    model.getProjectorSelection()->changeSelectedProjector(PlyraProjectorUID(L"A"), true);
    // Empties the background images and the selection, yet an evaluator for A can still be had
    // afterwards, with its count at 0.
    model.clear();
    EXPECT_TRUE(model.warpBackgroundImageData.empty());
    EXPECT_TRUE(model.getProjectorSelection()->listIsEmpty());
    WarpEvaluator* third = model.getWarpEvaluator(PlyraProjectorUID(L"A"));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->currentRequest(), 0);
}

TEST_F(ModelWorld, DevicesAreHandedOutWithAHoldOfTheirOwn) {
    FakeDevice::Config unmanagedConfig;
    unmanagedConfig.uid = L"C";
    unmanagedConfig.with({PlatformTesting::FakeInterface::Status});
    // Declared before the model so that it outlives the model, whose projector C points to it.
    FakeDevice unmanaged(unmanagedConfig);  // a device the manager does not hold: skipped
    PlyraModel model;
    model.addProjector(makeProjector(L"A", L"a"));
    model.addProjector(new PlyraProjector(&unmanaged, nullptr));
    model.addProjector(makeProjector(L"B", L"b"));
    ASSERT_EQ(model.document->getNumberOfProjectors(), 3);
    Device* a = model.document->getProjectorByUID(PlyraProjectorUID(L"A"))->getDevice();
    Device* b = model.document->getProjectorByUID(PlyraProjectorUID(L"B"))->getDevice();
    const int holdsA = manager.getHoldCount(a);
    // Leaves B with a count of 1, the smallest that keeps it. One release too many by an entry
    // would then free the device instead of merely lowering a number.
    manager.releaseDevice(b);  // only the projector's hold is left on B
    const int holdsB = manager.getHoldCount(b);
    ASSERT_EQ(holdsB, 1);
    {
        // The entries live only as long as this block. While they do, each device has one hold
        // more, so B goes from 1 to 2 and back to 1.
        std::vector<PlyraModel::DeviceEntry> devices = model.getDevices();
        ASSERT_EQ(devices.size(), 2u);
        // An entry holds the abstract device, so it's turned back into the older Device type
        // before being compared with the projector's.
        EXPECT_EQ(Halvane::DeviceFramework2::Device::deprecatedDeviceFromAbstractDevice(devices[0].get()), a);
        EXPECT_EQ(Halvane::DeviceFramework2::Device::deprecatedDeviceFromAbstractDevice(devices[1].get()), b);
        EXPECT_EQ(manager.getHoldCount(a), holdsA + 1);
        EXPECT_EQ(manager.getHoldCount(b), holdsB + 1);
    }
    // The entries gave back exactly their holds: the projectors' own stay.
    EXPECT_EQ(manager.getHoldCount(a), holdsA);
    EXPECT_EQ(manager.getHoldCount(b), 1);
    // Had the entries given back more than they took, B's last hold would have gone and the fake
    // would report its release.
    EXPECT_FALSE(deviceOf(L"B").isReleased());
    EXPECT_TRUE(log->violations().empty());
}

// A blend change is announced at once when no job runs. During a job it's only remembered, and
// delayedBlendChange announces it later.
TEST_F(ModelWorld, BlendChangesWaitForARunningJob) {
    // Derived only to make two inherited setters callable here, so the test can pretend that a job
    // runs without starting one.
    struct JobModel : PlyraModel {
        // The draw manager's thread calls the model's virtual members: it works off its queue
        // before this class's part of the object goes, which changes the object's type under it.
        ~JobModel() override { getTestPatternManager()->flushEventQueue(); }
        using PlyraModel::setSendRunning;
        using PlyraModel::setTestPatternRunning;
    };
    JobModel model;
    QSignalSpy changed(&model, &PlyraModel::blendChanged);
    model.notifyBlendChanged();
    EXPECT_EQ(changed.count(), 1);
    model.delayedBlendChange();  // nothing pending
    EXPECT_EQ(changed.count(), 1);

    // A send blocks only the projectors it names: A can't take points meanwhile, B still can.
    model.setSendRunning(true, {PlyraProjectorUID(L"A")});
    EXPECT_TRUE(model.isSending());
    EXPECT_FALSE(model.canSendPointsToProjector(PlyraProjectorUID(L"A")));
    EXPECT_TRUE(model.canSendPointsToProjector(PlyraProjectorUID(L"B")));
    // Two changes during one send collapse into a single pending one. The count stays at 1, goes
    // to 2 on completion, and a second completion finds nothing left to announce.
    model.notifyBlendChanged();
    model.notifyBlendChanged();
    EXPECT_EQ(changed.count(), 1);
    model.setSendRunning(false);
    Q_EMIT model.sendToProjectorsComplete();  // connected to delayedBlendChange
    EXPECT_EQ(changed.count(), 2);
    Q_EMIT model.sendToProjectorsComplete();
    EXPECT_EQ(changed.count(), 2);

    // A test pattern run names no projectors, and B, which was free during the send to A, is
    // blocked now.
    model.setTestPatternRunning(true);
    EXPECT_FALSE(model.canSendPointsToProjector(PlyraProjectorUID(L"B")));
    model.notifyBlendChanged();
    model.setTestPatternRunning(false);
    // Ending the pattern run doesn't itself announce the waiting change; the count stays at 2.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(model.canSendPointsToProjector(PlyraProjectorUID(L"B")));
}

TEST_F(ModelWorld, TheLostConnectionCheckScansAgainAfterAsManyCallsAsItFound) {
    PlyraModel model;
    model.addProjector(makeProjector(L"A", L"a"));
    model.addProjector(makeProjector(L"B", L"b"));
    model.addProjector(makeProjector(L"C", L"c"));
    // One scripted answer serves repeated calls, so A and C report a lost connection in both
    // scans. B has no script and counts as alive.
    deviceOf(L"A").script(L"Device", L"isAlive").returns(false);
    deviceOf(L"C").script(L"Device", L"isAlive").returns(false);
    const std::vector<std::wstring> both{L"A", L"C"};
    // The first call scans and finds two, the second returns an empty list without asking any
    // device, and the third scans again.
    EXPECT_EQ(model.getProjectorNamesThatFailedSendingTestPattern(), both);
    EXPECT_TRUE(model.getProjectorNamesThatFailedSendingTestPattern().empty());
    EXPECT_EQ(model.getProjectorNamesThatFailedSendingTestPattern(), both);
    EXPECT_EQ(log->count(L"Device", L"isAlive"), 6);  // two scans of three

    // The warning names both, in a critical box over the active window.
    PlyraTest::RecordingMessageHook hook;
    // The warning goes through the same counter as the calls above: this is the fourth call and
    // stays quiet, the next is the fifth and scans.
    model.showWarningMessageForMissingProjectors();  // this call falls in the quiet one
    EXPECT_TRUE(hook.messages().empty());
    model.showWarningMessageForMissingProjectors();
    ASSERT_EQ(hook.messages().size(), 1u);
    EXPECT_EQ(hook.messages()[0].kind, int(HVLCriticalMessage));
    EXPECT_EQ(hook.messages()[0].text.toStdWString(), DeviceException::DEVICE_LOST_CONNECTION_WARNING(both));
}

TEST_F(ModelWorld, NotifyUserShowsTheKindAsked) {
    PlyraModel model;
    PlyraTest::RecordingMessageHook hook;
    model.notifyUser(HVLInformationMessage, QStringLiteral("T"), QStringLiteral("info"));
    model.notifyUser(HVLCriticalMessage, QStringLiteral("T"), QStringLiteral("critical"));
    // A question isn't shown as one: a kind other than information or critical comes out as a
    // warning, with its text unchanged.
    model.notifyUser(HVLQuestionMessage, QStringLiteral("T"), QStringLiteral("other"));
    ASSERT_EQ(hook.messages().size(), 3u);
    EXPECT_EQ(hook.messages()[0].kind, int(HVLInformationMessage));
    EXPECT_EQ(hook.messages()[1].kind, int(HVLCriticalMessage));
    EXPECT_EQ(hook.messages()[2].kind, int(HVLWarningMessage));
    EXPECT_EQ(hook.messages()[2].text, QStringLiteral("other"));
}

TEST_F(ModelWorld, LaunchFolderOpensTheFolderAndNothingForAnEmptyPath) {
    PlyraModel model;
    PlyraMainTest::FolderCatcher catcher;
    // Routes file URLs to the catcher's open slot, so no file manager is started on the machine
    // that runs the tests.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    model.launchFolder(L"");
    model.launchFolder(L"/tmp/Plyra logs");
    // The handler is registered for the whole process while the catcher is a local. It's removed
    // before the first ASSERT, which could leave the function early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QStringLiteral("/tmp/Plyra logs")));
}

TEST_F(ModelWorld, SelectionMirrorsItsProjectorsIntoTheMultiDevice) {
    PlyraModel model;
    model.addProjector(makeProjector(L"A", L"a"));
    model.addProjector(makeProjector(L"B", L"b"));
    ProjectorSelection& selection = *model.getProjectorSelection();
    QSignalSpy changed(&selection, &ProjectorSelection::projectorSelectionChanged);
    PlyraProjector* a = model.document->getProjectorByUID(PlyraProjectorUID(L"A"));

    // The signal follows every call and not every change: selecting A twice gives 2 signals but
    // one entry.
    selection.changeSelectedProjector(PlyraProjectorUID(L"A"), true);
    selection.changeSelectedProjector(PlyraProjectorUID(L"A"), true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(selection.getListSelectedProjectors(), (std::set<PlyraProjector*>{a}));
    EXPECT_EQ(selection.getMultiDevice().getDeviceList(), (std::set<Device*>{a->getDevice()}));

    // An unknown identifier and a projector that isn't selected leave the selection alone, yet
    // each call still signals, which makes 4.
    selection.changeSelectedProjector(PlyraProjectorUID(L"unknown"), true);
    selection.changeSelectedProjector(PlyraProjectorUID(L"B"), false);  // not selected
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(selection.getListSelectedProjectors().size(), 1u);
    EXPECT_EQ(selection.getMultiDevice().size(), 1);

    selection.changeSelectedProjector(PlyraProjectorUID(L"B"), true);
    EXPECT_EQ(selection.getMultiDevice().size(), 2);
    selection.changeSelectedProjector(PlyraProjectorUID(L"A"), false);
    // With A gone, the multi device stands for B's device alone.
    EXPECT_EQ(selection.getMultiDevice().getDevice(),
              model.document->getProjectorByUID(PlyraProjectorUID(L"B"))->getDevice());
    EXPECT_EQ(changed.count(), 6);

    // Empties the list and the multi device together but sends no signal, so the count stays at 6.
    // Below, one selection and clearProjectorList add one each and make it 8.
    selection.clearSilently();
    EXPECT_TRUE(selection.listIsEmpty());
    EXPECT_EQ(selection.getMultiDevice().size(), 0);
    EXPECT_EQ(changed.count(), 6);

    selection.changeSelectedProjector(PlyraProjectorUID(L"A"), true);
    selection.clearProjectorList();
    EXPECT_TRUE(selection.listIsEmpty());
    EXPECT_EQ(selection.getMultiDevice().size(), 0);
    EXPECT_EQ(changed.count(), 8);
}
