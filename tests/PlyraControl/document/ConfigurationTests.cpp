/*
 * Checks how a configuration keeps its sets, places them on a planar canvas, guards its blend
 * state with locks, and goes to XML and back. The layout tests add sets at grid cells, choose a
 * blend mode and then read positions, stacks or the written mode, all of which follow from cells,
 * overlap and mode together. The reading tests parse element text through one helper, and several
 * write the result again to compare it. Two tests run a second thread that holds the blend lock,
 * which the configuration shares with its inter-set state, so their handshakes and the order of
 * their steps matter.
 */
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/document/InterSet.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/Set.h"
#include "PlyraScreen/FlatScreen.h"
#include "PlyraScreen/ScreenGeometryFactory.h"
#include "Common/Utf.h"
#include "LogCapture.h"
#include "TestXml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using PlyraScreen::FlatScreen;
using PlyraScreen::ScreenGeometry;
using PlyraScreen::ScreenGeometryFactory;

using PlyraControl::Configuration;
using PlyraControl::MemoryLocation;
using PlyraControl::Set;
using PlyraControlTest::ParsedXml;
using PlyraControlTest::parseErrorOf;

namespace {

// Builds a set whose place in the layout is given by its cell, counted in whole tiles rather than
// pixels. The tests hand every result to addSet and delete none of them, so a new test should do
// the same.
Set* newSet(const std::wstring& uid, Point<int, 2> cell, Point<int, 2> resolution = {1920, 1080}) {
    auto* set = new Set(PlyraProjectorUID(uid), resolution, L"Set " + uid, {3, 3});
    set->setCanvasPosition(cell);
    return set;
}

// The set must already be in the configuration: getSet gives a null pointer for an unknown
// identifier, and the result is dereferenced at once.
PlanarBlendPosition positionOf(const Configuration& configuration, const std::wstring& uid) {
    return configuration.getSet(PlyraProjectorUID(uid))->getBlend()->getPlanarBlendPosition();
}

// The expected numbers are typed with six decimals, which puts them up to 0.0000005 off the exact
// fraction; the tolerance of 1e-6 covers that rounding.
void expectPosition(const PlanarBlendPosition& p, double left, double top, double right, double bottom) {
    EXPECT_NEAR(p.left, left, 1e-6);
    EXPECT_NEAR(p.top, top, 1e-6);
    EXPECT_NEAR(p.right, right, 1e-6);
    EXPECT_NEAR(p.bottom, bottom, 1e-6);
}

// Takes the mode from the written document because it can differ from the stored one: a
// configuration in BlendModePlanar is written as "advancedplanar" when its sets do not fill one
// grid. The XML must contain a Mode element. The 6 skips the characters of the opening tag, and
// added to a failed find it would wrap round to index 5 and return unrelated text.
std::wstring writtenMode(const Configuration& configuration) {
    const std::wstring xml = configuration.toXml();
    const size_t start = xml.find(L"<Mode>") + 6;
    return xml.substr(start, xml.find(L"</Mode>") - start);
}

// A configuration read from the element text, with the screen library's factory.
void readInto(Configuration& configuration, const std::wstring& element, bool predatesMapperMasks = false,
              const std::wstring& filename = L"/shows/wall.plyrax") {
    // The parsed document is a local that lives until the function returns, so the root element
    // stays valid for the whole of reset.
    const ParsedXml xml(element);
    configuration.reset(xml.root(), predatesMapperMasks, filename, &ScreenGeometryFactory::createScreenGeometry);
}

// Wraps blend parameters in the least that makes a readable document. No set and no screen is
// included, so whatever a test then sees comes from the Blend children or from defaults.
std::wstring configurationElement(const std::wstring& blendChildren, const std::wstring& more = L"") {
    return L"<Configuration Name=\"Show\" WarpLocation=\"1\" BlendLocation=\"2\" BlackLevelLocation=\"3\">"
           L"<Blend>" +
           blendChildren + L"</Blend>" + more + L"</Configuration>";
}

}  // namespace

// Runs in three steps: defaults of a fresh object, a change to many settings, then reset without
// arguments. The last step sorts settings into those that belong to the document and go back to
// their defaults, and those that outlive it.
TEST(Configuration, StartsWithTheDefaultsAndResetKeepsWhatTheUserSetUp) {
    Configuration configuration;
    EXPECT_EQ(configuration.getMemoryLocation(), MemoryLocation::kInvalidMemoryLocation);
    EXPECT_EQ(configuration.getBlendMode(), BlendModeNone);
    EXPECT_EQ(configuration.getPlanarHOverlapPercent(), 10.0);
    EXPECT_EQ(configuration.getPlanarVOverlapPercent(), 10.0);
    EXPECT_TRUE(configuration.getUseBlendUndershootCompensation());
    EXPECT_EQ(configuration.getBlendUndershootCompensation(), 40);
    EXPECT_FALSE(configuration.getBlendEdgeResampling());
    EXPECT_EQ(configuration.getBlendPixelMemoryLimit(), 536870912u);
    EXPECT_EQ(configuration.getProjectorCentricBlendExtrapolationLimit(), 7);
    EXPECT_EQ(configuration.getUserStackHeightOverride(), -1);
    // Both getters must give the very same lock object. With two separate locks, a calculation
    // holding the one from the inter-set state would not keep out code that takes the one from the
    // configuration.
    EXPECT_EQ(configuration.getInterSet()->getBlendLock(), configuration.getBlendLock());

    // The values from here on differ from the defaults checked above, for example 20.0 against
    // 10.0 for the overlap and 12 against 40 for the compensation. Otherwise a value that was kept
    // could not be told from one that was restored.
    configuration.addSet(newSet(L"A", {0, 0}));
    configuration.addSet(newSet(L"B", {1, 0}));
    configuration.setMemoryLocation(MemoryLocation(1, 2, 3, L"Show"));
    configuration.setBlendMode(BlendModePlanar);
    configuration.setPlanarHOverlapPercent(20.0);
    configuration.setQXRAddress(L"wss://scene");
    configuration.setFilename(L"/a/b.plyrax");
    // Comes after the two sets are added, since the setter limits the height: with two sets 2 is
    // kept, while 3 would turn into -1 and hide whether reset did anything.
    configuration.setUserStackHeightOverride(2);
    configuration.setBlendUndershootCompensation(12);
    configuration.setBlendEdgeResampling(true);
    configuration.setBlendPixelMemoryLimit(99);
    configuration.setAuthorAttribute(Configuration::author(), "Ann");
    configuration.setScreenGeometryInterface(std::make_shared<FlatScreen>(2, 1));

    configuration.reset();
    EXPECT_EQ(configuration.getSetCount(), 0);
    EXPECT_EQ(configuration.getMemoryLocation(), MemoryLocation::kInvalidMemoryLocation);
    EXPECT_EQ(configuration.getBlendMode(), BlendModeNone);
    EXPECT_EQ(configuration.getPlanarHOverlapPercent(), 10.0);
    EXPECT_EQ(configuration.getQXRAddress(), L"");
    EXPECT_EQ(configuration.getFilename(), L"");
    EXPECT_EQ(configuration.getUserStackHeightOverride(), -1);
    // Kept:
    EXPECT_EQ(configuration.getBlendUndershootCompensation(), 12);
    EXPECT_TRUE(configuration.getBlendEdgeResampling());
    EXPECT_EQ(configuration.getBlendPixelMemoryLimit(), 99u);
    // The value was stored under Configuration::author() and is looked up by the literal name, so
    // this also pins the key to "Author".
    EXPECT_EQ(configuration.getAuthorAttributeValue("Author"), "Ann");
    EXPECT_TRUE(configuration.getScreenGeometryInterface());
}

TEST(Configuration, FilesSetsByIdentifierAndReKeysThem) {
    Configuration configuration;
    Set* a = newSet(L"B", {0, 0});
    configuration.addSet(a);
    configuration.addSet(newSet(L"A", {1, 0}));
    configuration.addSet(a);  // the same object again changes nothing
    ASSERT_EQ(configuration.getSetCount(), 2);
    // B was added first, yet A comes first: the sets are ordered by identifier, not by insertion.
    EXPECT_EQ(configuration.getSets().begin()->first.asString(), L"A");
    // A set refers to the inter-set state weakly, so the pointer has to be locked before use.
    // Adding the set is what connects the two.
    EXPECT_EQ(a->getInterSet().lock(), configuration.getInterSet());

    // Removing an unknown identifier is allowed and leaves the other sets alone.
    configuration.removeSet(PlyraProjectorUID(L"missing"));
    EXPECT_EQ(configuration.getSetCount(), 2);
    configuration.removeSet(PlyraProjectorUID(L"A"));
    EXPECT_EQ(configuration.getSet(PlyraProjectorUID(L"A")), nullptr);
    EXPECT_EQ(configuration.getSet(PlyraProjectorUID(L"B")), a);
}

// With n columns and overlap o, a tile is 1 / (n - (n - 1) * o) of the canvas wide, and the next
// tile starts (1 - o) tile widths further on. Here that is 1 / (3 - 2 * 0.1) = 1 / 2.8 = 0.357143,
// with a step of 0.9 / 2.8 = 0.321429. The right column starts at 0.642857 and ends at exactly 1.
TEST(Configuration, ThreeColumnsAtTenPercentOverlap) {
    Configuration configuration;
    configuration.addSet(newSet(L"L", {0, 0}));
    configuration.addSet(newSet(L"M", {1, 0}));
    configuration.addSet(newSet(L"R", {2, 0}));
    configuration.setBlendMode(BlendModePlanar);
    expectPosition(positionOf(configuration, L"L"), 0.0, 0.0, 0.357143, 1.0);
    expectPosition(positionOf(configuration, L"M"), 0.321429, 0.0, 0.678571, 1.0);
    expectPosition(positionOf(configuration, L"R"), 0.642857, 0.0, 1.0, 1.0);
    EXPECT_EQ(configuration.getPlanarLayout(), (Point<int, 2>{3, 1}));
    EXPECT_EQ(writtenMode(configuration), L"planar");
    EXPECT_EQ(configuration.previewPlanarLayout(BlendModeAdvancedPlanar), (Point<int, 2>{3, 1}));  // ceil(1 / 0.357)
}

// Cells that touch, even at a corner, form a group. Groups of the same shape become separate
// stacks that share one layout, so cells 0, 1, 3 and 4 of a row give two stacks of 2 by 1. If the
// shapes differ, everything falls back to one stack over the bounding box: cells 0, 1 and 3 give 4
// by 1 with a hole at 2. In these cases "planar" is written only where a single stack fills its
// layout completely.
TEST(Configuration, StacksOfTouchingCells) {
    struct Case {
        const char* name;
        std::vector<Point<int, 2>> cells;
        size_t stacks;
        Point<int, 2> layout;
        const wchar_t* mode;
    };
    const Case cases[] = {
        {"two equal groups", {{0, 0}, {1, 0}, {3, 0}, {4, 0}}, 2, {2, 1}, L"advancedplanar"},
        {"groups of different shapes", {{0, 0}, {1, 0}, {3, 0}}, 1, {4, 1}, L"advancedplanar"},
        {"touching at a corner", {{0, 0}, {1, 1}}, 1, {2, 2}, L"advancedplanar"},
        {"a full grid", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 1, {2, 2}, L"planar"},
        {"one set", {{5, 5}}, 1, {1, 1}, L"planar"},
        {"no sets", {}, 0, {1, 1}, L"advancedplanar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configuration configuration;
        // Identifiers run A, B, C and so on by index, which keeps them distinct; a repeated one
        // could not stand for a second cell.
        for (size_t i = 0; i < c.cells.size(); ++i)
            configuration.addSet(newSet(std::wstring(1, static_cast<wchar_t>(L'A' + i)), c.cells[i]));
        configuration.setBlendMode(BlendModePlanar);
        PlyraControl::StackMap stacks;
        Point<int, 2> layout{1, 1};
        configuration.determineStacks(stacks, layout);
        EXPECT_EQ(stacks.size(), c.stacks);
        EXPECT_EQ(layout, c.layout);
        EXPECT_EQ(writtenMode(configuration), c.mode);
    }

    // Other modes have no stacks.
    Configuration configuration;
    configuration.addSet(newSet(L"A", {0, 0}));
    configuration.addSet(newSet(L"B", {1, 0}));
    PlyraControl::StackMap stacks;
    // Starts at a value that no correct answer has, to prove that the call overwrites the layout
    // with 1 by 1 rather than leaving it untouched.
    Point<int, 2> layout{7, 7};
    // The third argument takes the place of the stored mode for this one call.
    configuration.determineStacks(stacks, layout, BlendModeSpherical);
    EXPECT_TRUE(stacks.empty());
    EXPECT_EQ(layout, (Point<int, 2>{1, 1}));
    // The preview answers for the mode it is given and does not store it, which is why
    // getPlanarLayout on the next line still reports 1 by 1 for the same two sets.
    EXPECT_EQ(configuration.previewPlanarLayout(BlendModePlanar), (Point<int, 2>{2, 1}));
    EXPECT_EQ(configuration.getPlanarLayout(), (Point<int, 2>{1, 1}));  // the stored mode is none
}

// Each pair is laid out as if the other were not there. Two columns at ten percent give a tile
// width of 1 / 1.9 = 0.526 and a second tile starting at 0.9 / 1.9 = 0.474, so C lands exactly
// where A does although its cell is 3.
TEST(Configuration, EachOfTwoEqualGroupsSpansTheWholeCanvas) {
    Configuration configuration;
    configuration.addSet(newSet(L"A", {0, 0}));
    configuration.addSet(newSet(L"B", {1, 0}));
    configuration.addSet(newSet(L"C", {3, 0}));
    configuration.addSet(newSet(L"D", {4, 0}));
    configuration.setBlendMode(BlendModePlanar);
    for (const auto& [left, right] : {std::pair(L"A", L"B"), std::pair(L"C", L"D")}) {
        expectPosition(positionOf(configuration, left), 0.0, 0.0, 1 / 1.9, 1.0);
        expectPosition(positionOf(configuration, right), 0.9 / 1.9, 0.0, 1.0, 1.0);
    }
    // One set alone covers everything.
    Configuration single;
    // The cell is away from the origin on purpose for this check: positions are relative to the
    // occupied cells, so 2, 3 alone still spans 0 to 1 both ways.
    single.addSet(newSet(L"S", {2, 3}));
    single.setBlendMode(BlendModePlanar);
    expectPosition(positionOf(single, L"S"), 0.0, 0.0, 1.0, 1.0);
}

// For three columns the tile width 1 / (3 - 2 * o) has no positive result from o = 1.5 on: 150
// percent makes the divisor 0, and 400 percent makes it -5. The layout must then use a smaller
// overlap and log a message, while the getter goes on reporting the number that was set.
TEST(Configuration, AnOverlapThatLeavesNoTileSizeIsHeldBelowItsBound) {
    PlyraTest::LogCapture capture("Plyra.PlyraControl.Configuration");
    Configuration configuration;
    configuration.addSet(newSet(L"L", {0, 0}));
    configuration.addSet(newSet(L"M", {1, 0}));
    configuration.addSet(newSet(L"R", {2, 0}));
    configuration.setBlendMode(BlendModePlanar);
    for (const double overlap :
         {150.0, 400.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(overlap);
        // Empties the log before each overlap is set, so that a message left from the previous
        // round cannot satisfy the check below.
        capture.clear();
        configuration.setPlanarHOverlapPercent(overlap);
        for (const wchar_t* uid : {L"L", L"M", L"R"}) {
            const PlanarBlendPosition p = positionOf(configuration, uid);
            EXPECT_TRUE(std::isfinite(p.left) && std::isfinite(p.right));
            // Fails for a width of zero as well as for a negative one, which would put the right
            // edge before the left.
            EXPECT_LT(p.left, p.right);
        }
        EXPECT_TRUE(capture.contains("horizontal planar overlap"));
        // NaN is unequal even to itself, so the comparison alone would fail for that input; the
        // second condition lets it through.
        EXPECT_TRUE(overlap == configuration.getPlanarHOverlapPercent() || std::isnan(overlap));  // stored as given
    }
    capture.clear();
    // 149 percent leaves a divisor of 3 - 2.98 = 0.02, small but positive, so nothing has to be
    // held back and nothing may be logged.
    configuration.setPlanarHOverlapPercent(149.0);  // still below the bound of three columns
    EXPECT_FALSE(capture.contains("planar overlap"));
}

TEST(Configuration, SettersKeepTheirRanges) {
    Configuration configuration;
    configuration.addSet(newSet(L"A", {0, 0}));
    configuration.addSet(newSet(L"B", {1, 0}));
    // Pairs of given and kept height for a configuration of two sets. 2 and 0 are kept, while 3
    // and -5 fall back to -1, the value a fresh configuration starts with. The inter-set state
    // must report the same result as the configuration.
    const std::pair<int, int> heights[] = {{2, 2}, {3, -1}, {0, 0}, {-5, -1}};
    for (const auto& [given, kept] : heights) {
        configuration.setUserStackHeightOverride(given);
        EXPECT_EQ(configuration.getUserStackHeightOverride(), kept);
        EXPECT_EQ(configuration.getInterSet()->getUserStackHeightOverride(), kept);
    }
    // Zero is below the lowest value accepted, 1, and leaves the compensation at 40.
    configuration.setBlendUndershootCompensation(0);
    EXPECT_EQ(configuration.getBlendUndershootCompensation(), 40);
    configuration.setBlendUndershootCompensation(1);
    EXPECT_EQ(configuration.getBlendUndershootCompensation(), 1);
}

// While the mode is fixed, setBlendMode only remembers the new mode and the getters go on
// answering with the frozen one. Releasing it makes the last remembered mode visible.
TEST(Configuration, TheFrozenModeIsWhatACalculationSees) {
    Configuration configuration;
    configuration.setBlendMode(BlendModeSpherical);
    configuration.fixBlendMode(true);
    std::atomic<bool> calculating{true};
    std::atomic<int> changedModeSeen{0};
    std::thread calculation([&] {
        // The thread keeps this lock until the main thread has finished its loop. setBlendMode
        // therefore must not wait for the blend lock, or the two threads would block each other
        // for good.
        CriticalSectionLock::Scope lock(configuration.getInterSet()->getBlendLock());
        while (calculating)
            if (configuration.getInterSet()->getBlendMode() != BlendModeSpherical)
                ++changedModeSeen;
    });
    for (int i = 0; i < 1000; ++i)
        configuration.setBlendMode(i % 2 ? BlendModeManual : BlendModeAdvancedPlanar);
    calculating = false;
    calculation.join();
    EXPECT_EQ(changedModeSeen, 0);
    EXPECT_EQ(configuration.getBlendMode(), BlendModeSpherical);
    configuration.fixBlendMode(false);
    // The loop ends with i = 999, which is odd, so Manual was the last mode asked for.
    EXPECT_EQ(configuration.getBlendMode(), BlendModeManual);
}

TEST(Configuration, TheBlendLockAndTheSetLocksAreRecursive) {
    Configuration configuration;
    configuration.addSet(newSet(L"A", {0, 0}));
    Set* set = configuration.getSet(PlyraProjectorUID(L"A"));
    // A blend image request holds its set's lock, then takes the blend lock, again and again.
    CriticalSectionLock::Scope setLock(set->getLock());
    CriticalSectionLock::Scope again(set->getLock());
    CriticalSectionLock::Scope blend(configuration.getBlendLock());
    CriticalSectionLock::Scope blendAgain(configuration.getInterSet()->getBlendLock());
    // Starts as true, so the final check passes only if the other thread really ran and was
    // refused.
    std::atomic<bool> otherGotIt{true};
    // The attempt needs a thread of its own: the locks are recursive, and the thread that already
    // holds one would simply be let in again.
    std::thread other([&] { otherGotIt = configuration.getBlendLock()->tryEnter(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
}

// A calculation of another thread holds the blend lock and reads the sets; the configuration
// destroyed meanwhile waits for it before anything goes, and the inter-set state a set handed
// out forgets the configuration instead of pointing into freed memory.
TEST(Configuration, DestructionWaitsForTheCalculationAndDetachesTheInterSetState) {
    auto configuration = std::make_unique<Configuration>();
    configuration->addSet(newSet(L"A", {0, 0}));
    configuration->addSet(newSet(L"B", {1, 0}));
    configuration->setBlendMode(BlendModeSpherical);
    // This shared pointer keeps the inter-set state alive past the configuration; the set itself
    // holds only a weak one.
    const std::shared_ptr<PlyraControl::InterSet> kept =
        configuration->getSet(PlyraProjectorUID(L"A"))->getInterSet().lock();
    ASSERT_TRUE(kept);

    std::atomic<bool> locked{false};
    std::atomic<bool> destroying{false};
    std::atomic<int> setsSeenGone{0};
    // The thread gets a plain pointer because the unique_ptr is modified by the main thread while
    // the calculation runs.
    Configuration* raw = configuration.get();
    std::thread calculation([&] {
        CriticalSectionLock::Scope lock(kept->getBlendLock());
        locked = true;
        while (!destroying)
            std::this_thread::yield();
        // The destructor runs now on the main thread; the sets stay while the lock is held.
        for (int i = 0; i < 2000; ++i) {
            if (raw->getSets().size() != 2 || kept->getBlendMode() != BlendModeSpherical)
                ++setsSeenGone;
            std::this_thread::yield();
        }
    });
    // Destruction may begin only once the other thread owns the blend lock. Without this wait the
    // configuration could be gone before the thread had locked anything, and it would then read a
    // destroyed object.
    while (!locked)
        std::this_thread::yield();
    destroying = true;
    // This is the reset of the unique_ptr, which runs the destructor, not Configuration::reset. It
    // returns only after the thread has let go of the blend lock.
    configuration.reset();
    calculation.join();
    EXPECT_EQ(setsSeenGone.load(), 0);

    // From here on the state must answer without its configuration: no lock, mode none, and paths
    // placed as for a document with an empty filename.
    EXPECT_EQ(kept->getBlendLock(), nullptr);
    EXPECT_EQ(kept->getBlendMode(), BlendModeNone);
    EXPECT_EQ(kept->processPath(L"masks/a.pgm"), Configuration::placePath(std::wstring(), L"masks/a.pgm"));
    kept->copyMasksToBlendMasks();  // nothing to do, nothing touched
}

// Compares the full text, so the order of elements, the indentation and the number formats are all
// pinned. The two kinds of flag are spelled differently, 0 or 1 for the undershoot and resampling
// switches but true or false for the occlusion switch. Names, addresses and attribute values
// contain & and <, which must be escaped on writing and restored on reading.
TEST(Configuration, WritesTheBlendBlockAndReadsItBack) {
    Configuration configuration;
    configuration.setMemoryLocation(MemoryLocation(1, 2, -2, L"Show & <Tell>"));
    configuration.setQXRAddress(L"wss://scene.example/a?b=1&c=<2>");
    configuration.setAuthorAttribute("Author", "Ann & Bob <ab@example.org>");
    configuration.setAuthorAttribute(Configuration::blendModeWhenFileCreatedAttributeName(), "planar");
    configuration.setBlendMode(BlendModeBasicCentric);
    configuration.setPlanarVOverlapPercent(12.5);
    configuration.setUseBlendUndershootCompensation(false);
    configuration.setPoseBlenderIgnoresOcclusions(true);
    configuration.setBlendUndershootCompensation(33);
    configuration.setBlendEdgeResampling(true);
    const std::wstring expected =
        L"<Configuration Name=\"Show &amp; &lt;Tell&gt;\" WarpLocation=\"1\" BlendLocation=\"2\" "
        L"BlackLevelLocation=\"-2\">\n"
        L"    <AuthorAttributes>\n"
        L"        <Author>Ann &amp; Bob &lt;ab@example.org&gt;</Author>\n"
        L"        <BlendModeWhenFileCreated>planar</BlendModeWhenFileCreated>\n"
        L"    </AuthorAttributes>\n"
        L"    <QxrAddress>wss://scene.example/a?b=1&amp;c=&lt;2&gt;</QxrAddress>\n"
        L"    <Blend>\n"
        L"        <Mode>basiccentricblend</Mode>\n"
        L"        <PlanarHOverlap>10.000000</PlanarHOverlap>\n"
        L"        <PlanarVOverlap>12.500000</PlanarVOverlap>\n"
        L"        <UseBlendUndershootCompensation>0</UseBlendUndershootCompensation>\n"
        L"        <PoseBlenderIgnoresOcclusions>true</PoseBlenderIgnoresOcclusions>\n"
        L"        <BlendUndershootCompensation>33</BlendUndershootCompensation>\n"
        L"        <BlendEdgeResampling>1</BlendEdgeResampling>\n"
        L"    </Blend>\n"
        L"</Configuration>\n";
    EXPECT_EQ(configuration.toXml(), expected);

    Configuration reread;
    readInto(reread, expected);
    EXPECT_EQ(reread.getMemoryLocation(), configuration.getMemoryLocation());
    EXPECT_EQ(reread.getQXRAddress(), configuration.getQXRAddress());
    EXPECT_EQ(reread.getAuthorAttributeValue("Author"), "Ann & Bob <ab@example.org>");
    // The filename does not come from the XML; it is the argument that readInto passes by default.
    EXPECT_EQ(reread.getFilename(), L"/shows/wall.plyrax");
    EXPECT_EQ(reread.toXml(), expected);
}

// Input that cannot be used never stops the reading. An unknown mode becomes none, a compensation
// of 0 leaves 40, " 25px" counts as 25, and a word that is no boolean leaves the flag at false.
// The switch for undershoot compensation is on only for 1 here, so 2 turns it off.
TEST(Configuration, ReadsBlendParametersLeniently) {
    struct Case {
        const char* name;
        std::wstring children;
        BlendMode mode;
        double hOverlap;
        bool undershoot;
        int compensation;
        bool poseIgnores;
    };
    const Case cases[] = {
        {"letter case of the mode", L"<Mode>PLANAR</Mode>", BlendModePlanar, 10.0, true, 40, false},
        {"unknown mode", L"<Mode>wallpaper</Mode>", BlendModeNone, 10.0, true, 40, false},
        {"single precision", L"<PlanarHOverlap>12.3</PlanarHOverlap>", BlendModeNone, static_cast<float>(12.3), true,
         40, false},
        {"not quite one", L"<UseBlendUndershootCompensation>2</UseBlendUndershootCompensation>", BlendModeNone, 10.0,
         false, 40, false},
        {"compensation below one", L"<BlendUndershootCompensation>0</BlendUndershootCompensation>", BlendModeNone, 10.0,
         true, 40, false},
        {"compensation with junk", L"<BlendUndershootCompensation> 25px</BlendUndershootCompensation>", BlendModeNone,
         10.0, true, 25, false},
        {"boolean words", L"<PoseBlenderIgnoresOcclusions>Yes</PoseBlenderIgnoresOcclusions>", BlendModeNone, 10.0,
         true, 40, true},
        {"unknown children", L"<Colour>red</Colour> <PoseBlenderIgnoresOcclusions>maybe</PoseBlenderIgnoresOcclusions>",
         BlendModeNone, 10.0, true, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configuration configuration;
        readInto(configuration, configurationElement(c.children));
        EXPECT_EQ(configuration.getBlendMode(), c.mode);
        // An exact comparison works because the expected value went through float too. The float
        // nearest 12.3 is about 12.30000019, which is not equal to the double 12.3.
        EXPECT_EQ(configuration.getPlanarHOverlapPercent(), c.hOverlap);
        EXPECT_EQ(configuration.getUseBlendUndershootCompensation(), c.undershoot);
        EXPECT_EQ(configuration.getBlendUndershootCompensation(), c.compensation);
        EXPECT_EQ(configuration.getPoseBlenderIgnoresOcclusions(), c.poseIgnores);
    }
    Configuration configuration;
    readInto(configuration, configurationElement(L"<PlanarHOverlap>12.3</PlanarHOverlap>"));
    // Six decimals hide the loss of precision, so the document still shows the number it was read
    // from.
    EXPECT_NE(configuration.toXml().find(L"<PlanarHOverlap>12.300000</PlanarHOverlap>"), std::wstring::npos);
}

TEST(Configuration, ReadingErrors) {
    Configuration configuration;
    // The tag is one letter longer than the right one, so comparing only the beginning of the name
    // would not be enough.
    const ParsedXml wrong(L"<Configurations Name=\"a\" WarpLocation=\"1\" BlendLocation=\"1\"/>");
    EXPECT_EQ(parseErrorOf([&] { configuration.reset(wrong.root(), false, L"/x.plyrax", nullptr); }),
              L"Not a Configuration DOM element");
    // The filename is taken over before the root element is checked, and so it stays set even
    // though the reading failed.
    EXPECT_EQ(configuration.getFilename(), L"/x.plyrax");
    const ParsedXml nameless(L"<Configuration WarpLocation=\"1\" BlendLocation=\"1\"/>");
    EXPECT_EQ(parseErrorOf([&] { configuration.reset(nameless.root(), false, L"", nullptr); }),
              L"Configuration name missing");
    readInto(configuration, L"<Configuration Name=\"a\" WarpLocation=\"4\" BlendLocation=\"5\"/>");
    // The black level location is absent from the element and reads as -1; unlike the name, it is
    // not required.
    EXPECT_EQ(configuration.getMemoryLocation(), MemoryLocation(4, 5, -1, L"a"));
}

TEST(Configuration, ReadsAndWritesTheScreenAndSurvivesABadOne) {
    Configuration configuration;
    configuration.setScreenGeometryInterface(std::make_shared<FlatScreen>(4, 2));
    configuration.addSet(newSet(L"A", {0, 0}));
    const std::wstring text = configuration.toXml();
    EXPECT_NE(text.find(L"<ScreenGeometry ClassType="), std::wstring::npos);

    Configuration reread;
    readInto(reread, text);
    ASSERT_TRUE(reread.getScreenGeometryInterface());
    EXPECT_TRUE(reread.getScreenGeometryInterface()->isValid());
    EXPECT_EQ(reread.toXml(), text);

    PlyraTest::LogCapture capture("Plyra.PlyraControl.Configuration");
    Configuration bad;
    std::wstring broken = text;
    // The 11 skips ClassType=" so that "No" is put in front of the class name. The XML stays well
    // formed, and only the creation of the screen fails.
    broken.replace(broken.find(L"ClassType=\"") + 11, 0, L"No");
    readInto(bad, broken);
    EXPECT_TRUE(
        capture.contains("Caught unknown exception deserializing ScreenGeometry node; expected malformed XML or "
                         "incompatible version"));
    EXPECT_FALSE(bad.getScreenGeometryInterface());
    // The set stands in the same document as the broken screen, so finding it shows that the
    // failure is confined to the screen element.
    EXPECT_EQ(bad.getSetCount(), 1);  // reading went on

    // Without a factory the screen element is skipped.
    Configuration noFactory;
    const ParsedXml xml(text);
    noFactory.reset(xml.root(), false, L"", nullptr);
    EXPECT_FALSE(noFactory.getScreenGeometryInterface());
    EXPECT_EQ(noFactory.getSetCount(), 1);
}

// Only the last component of the stored path is used, split at either kind of slash, and it is
// joined to the directory of the document. "../../etc/passwd" thus becomes "passwd" beside the
// document, and a last component of ".." leaves just the directory. Where the document path is
// empty, relative or starts with a server name, the bare file name is the result.
TEST(Configuration, PlacesStoredPathsBesideTheDocument) {
    struct Case {
        const wchar_t* document;
        const wchar_t* stored;
        const wchar_t* placed;
    };
    const Case cases[] = {
        {L"C:\\shows\\wall.plyrax", L"D:\\old\\layout.obj", L"C:\\shows\\layout.obj"},
        {L"", L"D:\\old\\layout.obj", L"layout.obj"},
        {L"/home/ann/shows/wall.plyrax", L"D:\\old\\layout.obj", L"/home/ann/shows/layout.obj"},
        {L"/home/ann/shows/wall.plyrax", L"../../etc/passwd", L"/home/ann/shows/passwd"},
        {L"/home/ann/shows/wall.plyrax", L"/elsewhere/..", L"/home/ann/shows/"},
        {L"shows/wall.plyrax", L"/old/layout.obj", L"layout.obj"},
        {L"\\\\server\\share\\wall.plyrax", L"layout.obj", L"layout.obj"},
        {L"/wall.plyrax", L"layout.obj", L"/layout.obj"},
    };
    for (const Case& c : cases) {
        Configuration configuration;
        configuration.setFilename(c.document);
        EXPECT_EQ(configuration.processPath(c.stored), c.placed) << Common::wideToUtf8(c.document);
        // Asks the inter-set state as well, which has to follow the configuration's current
        // filename.
        EXPECT_EQ(configuration.getInterSet()->processPath(c.stored), c.placed);
    }
}

namespace {

// The kinds of mask are written under different tags, so equal content would still compare as
// different text. The outer tag is renamed to a common one: the first opening tag is matched
// without its closing bracket, because attributes may follow, and the last closing tag is matched
// whole.
std::wstring maskTextOf(const Mask& mask, const std::wstring& asTag) {
    Common::CWStringStream out;
    mask.toXml(out, 0, L"0", false);
    std::wstring text = out.str();
    const std::wstring tag = mask.getTag();
    text.replace(text.find(L"<" + tag), tag.size() + 1, L"<" + asTag);
    text.replace(text.rfind(L"</" + tag + L">"), tag.size() + 3, L"</" + asTag + L">");
    return text;
}

// A configuration element with one set whose mask (empty) differs from its other masks (outlines).
std::wstring configurationWithOddMask(const std::wstring& blendChildren) {
    // This set serves only to produce XML and is never added to a configuration.
    Set set(PlyraProjectorUID(L"P"), {640, 480}, L"n", {3, 3});
    // If this mask equalled the others, the comparisons in the test below would report a copy
    // where none was made.
    set.setMask(new Mask(&set, Point<int, 2>{640, 480}, false, Mask::ProjectorMask));
    return L"<Configuration Name=\"a\" WarpLocation=\"1\" BlendLocation=\"1\"><Blend>" + blendChildren + L"</Blend>" +
           set.toXml() + L"</Configuration>";
}

}  // namespace

// Two things trigger copying. A document older than mapper masks gets its mask copied to the
// mapper mask only, while BlendToMask set to 1 copies it to the blend mask too. The flag is
// written back under the deprecated tag, which is remembered but copies nothing, so saving and
// reading again does not overwrite masks edited since.
TEST(Configuration, OldDocumentsGetTheirMasksCopiedOnce) {
    struct Case {
        const char* name;
        std::wstring blendChildren;
        bool predatesMapperMasks;
        bool blendMaskCopied, mapperMaskCopied, flagKept;
    };
    const Case cases[] = {
        {"current document", L"", false, false, false, false},
        {"older than mapper masks", L"", true, false, true, false},
        {"blends kept as masks", L"<BlendToMask>1</BlendToMask>", false, true, true, true},
        {"the flag as written back", L"<BlendToMask_Deprecated>1</BlendToMask_Deprecated>", false, false, false, true},
        {"blend-to-mask off", L"<BlendToMask>0</BlendToMask>", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configuration configuration;
        readInto(configuration, configurationWithOddMask(c.blendChildren), c.predatesMapperMasks);
        const Set* set = configuration.getSet(PlyraProjectorUID(L"P"));
        ASSERT_NE(set, nullptr);
        const std::wstring mask = maskTextOf(*set->getMask(), L"Mask");
        EXPECT_EQ(maskTextOf(*set->getBlendMask(), L"Mask") == mask, c.blendMaskCopied);
        EXPECT_EQ(maskTextOf(*set->getMapperMask(), L"Mask") == mask, c.mapperMaskCopied);
        // Copying takes over the content only. The mapper mask must keep its own tag, or it would
        // be written as another kind of mask.
        EXPECT_EQ(set->getMapperMask()->getTag(), L"MapperMask");
        EXPECT_EQ(configuration.getDeprecatedBlendToMaskEnabled(), c.flagKept);
        EXPECT_EQ(configuration.toXml().find(L"<BlendToMask_Deprecated>1</BlendToMask_Deprecated>") !=
                      std::wstring::npos,
                  c.flagKept);
    }
    Configuration configuration;
    readInto(configuration, configurationWithOddMask(L"<BlendToMask>1</BlendToMask>"));
    configuration.removeBlendToMask();
    // The search text is also the beginning of the deprecated tag, so one search rules out both
    // spellings.
    EXPECT_EQ(configuration.toXml().find(L"BlendToMask"), std::wstring::npos);
}

// An attribute name becomes an XML tag, so one with spaces cannot be written, and the bytes ff fe
// are not valid UTF-8. Such entries are dropped one by one while the good one is still written,
// because a single bad entry must not make the whole document unreadable.
TEST(Configuration, LeavesOutAuthorAttributesThatCannotBeWritten) {
    Configuration configuration;
    configuration.setAuthorAttribute("Good", "1");
    configuration.setAuthorAttribute("Not a name", "2");
    configuration.setAuthorAttribute("Bytes", "\xff\xfe");
    const std::wstring text = configuration.toXml();
    EXPECT_NE(text.find(L"<Good>1</Good>"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Not a name"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Bytes"), std::wstring::npos);
    Configuration reread;
    readInto(reread, text);  // the element still reads
    EXPECT_EQ(reread.getAuthorAttributeValue("Good"), "1");
    // Asking for an attribute that is not there gives an empty string rather than an error.
    EXPECT_EQ(reread.getAuthorAttributeValue("Bytes"), "");
}
