/*
 * Stands in for a device's feature interfaces in tests: each overridden operation is recorded on
 * one shared FakeDevice and answered from what was scripted there under the interface and
 * operation name. Control goes from makeFakeInterface, which picks the class, to the overridden
 * method and on to FakeDevice::call, or to record followed by a conversion where the answer needs
 * its own handling. The fakes simulate no projector behaviour; what they store themselves are
 * lists whose references they return. The device is held by reference, so it has to outlive the
 * fakes, and a script has to be in place before the operation that uses it is called.
 */
#include "Testing/FakeInterfaces.h"

#include "Devices/ControlInterfaces.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/LampLensInterfaces.h"
#include "Devices/PatternInterfaces.h"
#include "Common/Numbers.h"

// Every operation records itself through FakeDevice::call, which logs it and answers from its
// script; the few that fill lists or call back are written out.
#define FAKE_OP(R, name, params, ...)                                                                                  \
    R name params override {                                                                                           \
        return m_fake.call<R>(interfaceTypeName, #name, __VA_ARGS__);                                                  \
    }
// A separate macro for operations without parameters, because passing nothing to FAKE_OP would
// leave a comma before the closing bracket of the call. It also serves R = void: returning a void
// expression is legal C++, so no second variant without a return is needed. The override keyword
// makes a signature that no longer matches the interface fail to compile instead of silently
// adding a new method.
#define FAKE_OP0(R, name)                                                                                              \
    R name() override {                                                                                                \
        return m_fake.call<R>(interfaceTypeName, #name);                                                               \
    }
// The parameter list is wrapped in parentheses so that the preprocessor takes it as a single
// argument despite its commas. The names after it have to repeat the parameters in the same order,
// since that is the order in which they reach the record. The proxies are handed on as pointers
// and nothing here reads through them.
#define FAKE_PROXY_OP(name)                                                                                            \
    FAKE_OP(void, name, (int l, MeshProxy* m, BlendProxy* a, BlendProxy* b, BlendProxy* c, BlendProxy* d), l, m, a, b, \
            c, d)
// Twelve arguments, six numbers and then six proxies. Four of the proxies share the type
// BlendProxy*, so swapping two of them in the last line would still compile and only show up as a
// wrong order in the record.
#define FAKE_ALL_OP(name)                                                                                              \
    FAKE_OP(int, name,                                                                                                 \
            (int w, int b, int m, int s, int u, int k, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,      \
             BlendProxy* blend, BlendProxy* uniformity, BlackLevelProxy* blackLevel),                                  \
            w, b, m, s, u, k, mesh, mask, screenMask, blend, uniformity, blackLevel)

// Operations that answer through references take a scripted std::vector<int> in order (values
// missing from it give 0) and answer whether one was scripted.
#define FAKE_OUT_OP(R, name, params, ...)                                                                              \
    R name params override {                                                                                           \
        const std::any outcome = m_fake.record(interfaceTypeName, #name, L"", FakeArgs{});                             \
        return static_cast<R>(fillOut(outcome, interfaceTypeName + L"::" #name, __VA_ARGS__));                         \
    }
// Operations that fill a list take a scripted list of its type and answer whether one was scripted.
#define FAKE_LIST_OP(name, List, params, text, list, ...)                                                              \
    bool name params override {                                                                                        \
        const std::any outcome = m_fake.record(interfaceTypeName, #name, text, FakeArgs{__VA_ARGS__});                 \
        list = scriptValueAs<List>(outcome, interfaceTypeName + L"::" #name);                                          \
        return outcome.has_value();                                                                                    \
    }

namespace PlatformTesting {
namespace {

// Spreads one scripted int list over any number of output references of mixed types, by position.
// With {5, 9} scripted and three outputs, they become 5, 9 and 0; a fourth scripted value would be
// ignored. Each number is cast to the type of its output, so a bool becomes true for any non-zero
// number and an unsigned wraps for a negative one.
template <class... T>
bool fillOut(const std::any& outcome, const std::wstring& operation, T&... outs) {
    // The operation text is handed to the conversion only; the call itself was already recorded by
    // the macro before this function runs.
    const auto values = scriptValueAs<std::vector<int>>(outcome, operation);
    // The fold below uses the comma operator, which evaluates strictly left to right, so i is 0
    // for the first output, 1 for the second and so on. The bounds check runs before the element
    // is read, which is what lets a short list work.
    std::size_t i = 0;
    ((outs = static_cast<T>(i < values.size() ? values[i] : 0), ++i), ...);
    // Tells whether something was scripted, not whether it was long enough: an empty scripted list
    // still answers true with every output set to 0. Operations declared void drop this result
    // through the cast in FAKE_OUT_OP.
    return outcome.has_value();
}

// Gives the log text of a gamut as four groups in the fixed order red, green, blue, white:
// "(x,y,z) (x,y,z) (x,y,z) (x,y,z)". Tests that compare log text depend on this order and on the
// spacing, with no blank after the commas inside a group.
std::wstring describeGamut(const Gamut& gamut) {
    std::wstring text;
    // The text is empty only before the first point, so red gets a plain bracket and the other
    // three a leading space. Iterating over addresses avoids copying the points.
    for (const Gamut::P* p : {&gamut.red, &gamut.green, &gamut.blue, &gamut.white})
        text += (text.empty() ? L"(" : L" (") + Common::numberToWString(p->x) + L"," + Common::numberToWString(p->y) +
                L"," + Common::numberToWString(p->z) + L")";
    return text;
}

using Points = std::vector<Point<int, 2>>;
using Items = std::vector<TestPatternItem>;

// Besides plain recorded operations this fake has two special kinds: evaluateWarp, which answers
// through callbacks, and the two name lists, which are returned by reference and therefore need
// storage in the object.
class FakeWarp : public WarpInterface {
public:
    // The same device goes to the base class as a pointer and into m_fake as a reference. The base
    // is constructed first, before m_fake is bound, so the base constructor cannot rely on the
    // overrides of this class.
    explicit FakeWarp(FakeDevice& fake) : WarpInterface(&fake), m_fake(fake) {}
    FAKE_OP(int, previewWarp, (int l, MeshProxy* m, BlendProxy* a, BlendProxy* b, BlendProxy* c, BlendProxy* d), l, m,
            a, b, c, d)
    FAKE_OP(int, saveWarp, (int location, MeshProxy* mesh, bool flag), location, mesh, flag)
    FAKE_OP0(int, flushWarp)
    void evaluateWarp(MeshProxy* mesh, SegmentsCallback segments, MessageCallback message, int job,
                      const std::atomic<int>* currentJob) override {
        // Recording comes before the check for a newer job, so an evaluation that is given up
        // still appears in the log. The two callbacks are left out of the record. They run, if at
        // all, on the calling thread and before this method returns; no background work is
        // started.
        const std::any outcome =
            m_fake.record(interfaceTypeName, "evaluateWarp",
                          describeValue(mesh) + L", " + describeValue(job) + L", " + describeValue(currentJob),
                          FakeArgs{std::any(mesh), std::any(job), std::any(currentJob)});
        // Without a currentJob pointer the evaluation always goes on. With one, job 3 while the
        // counter already holds 4 returns here, and neither callback runs. Relaxed ordering is
        // enough because only the number is compared and no other data is read on the strength of
        // it.
        if (currentJob && currentJob->load(std::memory_order_relaxed) != job)
            return;  // a newer evaluation was asked for
        // The type of the scripted value chooses the callback: a std::wstring goes to message,
        // anything else to segments. The pointer form of any_cast gives null instead of throwing
        // when the type differs, and it matches the exact type only, so a narrow string would not
        // count as a message. A scripted message without a message callback is dropped and does
        // not fall through to segments.
        if (const auto* text = std::any_cast<std::wstring>(&outcome)) {
            if (message)
                message(*text);
        } else if (segments) {
            // Also reached when nothing was scripted, so a caller that passed a segments callback
            // gets an answer in that case too, with whatever list scriptValueAs makes of an empty
            // outcome.
            segments(scriptValueAs<WarpLineSegmentList>(outcome, L"WarpInterface::evaluateWarp"));
        }
    }
    FAKE_OP0(void, showWarp)
    FAKE_OP(void, nameWarp, (int location, const std::wstring& name), location, name)
    FAKE_OP(void, deleteWarp, (int location), location)
    FAKE_ALL_OP(previewAll)
    FAKE_ALL_OP(saveAll)
    FAKE_OP0(int, getHorizontalPreFilter)
    FAKE_OP(void, setHorizontalPreFilter, (unsigned v), v)
    FAKE_OP0(int, getVerticalPreFilter)
    FAKE_OP(void, setVerticalPreFilter, (unsigned v), v)
    FAKE_OP0(int, getLatency)
    FAKE_OP(void, setLatency, (unsigned v), v)
    FAKE_OP0(int, getWarpLocation)
    FAKE_OP(void, selectWarp, (unsigned location), location)
    FAKE_OP0(int, getMapControl)
    FAKE_OP(void, setMapControl, (unsigned v), v)
    FAKE_OP0(int, getSharpness)
    FAKE_OP(void, setSharpness, (unsigned v), v)
    FAKE_OP0(bool, doesPlyraSupportCurrentWarpFormat)
    FAKE_OP(std::wstring, getWarpXmlFromProjector, (int location), location)
    FAKE_OP(std::wstring, getBlendXmlFromProjector, (int location), location)
    using Range = std::pair<int, int>;
    // The Range alias is needed here: the preprocessor would split std::pair<int, int> at its
    // comma and see three macro arguments instead of two.
    FAKE_OP0(Range, getWarpMemLocRange)
    const Items& getWarpNamesAndLocations() override {
        // The interface returns a reference, so the answer is first stored in a member; returning
        // the result of the call directly would leave the reference dangling. The next call
        // overwrites the member, and a reference kept from an earlier call then shows the new
        // list.
        m_warpNames = m_fake.call<Items>(interfaceTypeName, "getWarpNamesAndLocations");
        return m_warpNames;
    }
    const Items& getBlendNamesAndLocations() override {
        // Kept apart from the warp names, so that asking for one list leaves a reference to the
        // other unchanged.
        m_blendNames = m_fake.call<Items>(interfaceTypeName, "getBlendNamesAndLocations");
        return m_blendNames;
    }

private:
    FakeDevice& m_fake;
    // Holds the last answer of getWarpNamesAndLocations and is empty until the first call.
    // References handed out end with this object.
    Items m_warpNames;
    Items m_blendNames;
};

// Blend and uniformity operations come in pairs with the same parameters, so in the log only the
// operation name tells, for instance, saveBlend from saveUniformity.
class FakeBlending : public BlendingInterface {
public:
    explicit FakeBlending(FakeDevice& fake) : BlendingInterface(&fake), m_fake(fake) {}
    // nameBlend takes its name by reference and nameUniformity by value. The difference has to
    // stay as long as the interface declares them so, because an override must repeat the
    // parameter types exactly.
    FAKE_OP(void, nameBlend, (int location, const std::wstring& name), location, name)
    FAKE_OP(void, nameUniformity, (int location, std::wstring name), location, name)
    FAKE_PROXY_OP(saveBlend)
    FAKE_PROXY_OP(saveUniformity)
    FAKE_OP(void, deleteBlend, (int location), location)
    FAKE_OP(void, deleteUniformity, (int location), location)
    FAKE_PROXY_OP(previewBlend)
    FAKE_PROXY_OP(previewUniformity)
    FAKE_OP0(void, showBlend)
    FAKE_OP0(void, showUniformity)
    FAKE_OP(void, selectBlend, (int location), location)
    FAKE_OP(void, selectUniformity, (int location), location)
    FAKE_OP0(int, getBlendLocation)
    FAKE_OP0(int, getUniformityLocation)

private:
    FakeDevice& m_fake;
};

// The list of names is returned by value here, unlike in the warp fake, so the plain macro is
// enough and no member has to keep the list alive.
class FakeBlackLevel : public BlackLevelInterface {
public:
    explicit FakeBlackLevel(FakeDevice& fake) : BlackLevelInterface(&fake), m_fake(fake) {}
    FAKE_OP(void, previewBlacklevel, (int location, BlackLevelProxy* proxy), location, proxy)
    FAKE_OP(void, saveBlacklevel, (int location, BlackLevelProxy* proxy), location, proxy)
    FAKE_OP(void, deleteBlackLevel, (int location), location)
    FAKE_OP(void, selectBlackLevel, (int location), location)
    FAKE_OP0(float, getMaxBlackLevelGainValue)
    FAKE_OP0(Items, getBlackLevelBlendNamesAndLocations)
    FAKE_OP0(int, getBlackLevelLocation)
    FAKE_OP(std::wstring, getBlackLevelXmlFromProjector, (int location), location)

private:
    FakeDevice& m_fake;
};

// Saving and previewing a mask use the same six-parameter form as the blends, a location and five
// proxies, all of which are recorded whether or not the caller filled them.
class FakeMasking : public MaskingInterface {
public:
    explicit FakeMasking(FakeDevice& fake) : MaskingInterface(&fake), m_fake(fake) {}
    FAKE_OP(void, nameMask, (int location, const std::wstring& name), location, name)
    FAKE_PROXY_OP(saveMask)
    FAKE_OP(void, deleteMask, (int location), location)
    FAKE_PROXY_OP(previewMask)
    FAKE_OP0(void, showMask)
    FAKE_OP(void, selectMask, (int location), location)
    FAKE_OP0(int, getMaskLocation)

private:
    FakeDevice& m_fake;
};

// Setters and getters are not connected: after setNumberOfRows(3), getNumberOfRows still gives
// what the script says, not 3. A test that expects to read a value back has to script the getter
// itself. The same goes for the other fakes with such pairs.
class FakeTiling : public TilingInterface {
public:
    explicit FakeTiling(FakeDevice& fake) : TilingInterface(&fake), m_fake(fake) {}
    FAKE_OP0(bool, getEnabled)
    FAKE_OP(void, setEnabled, (bool enabled), enabled)
    FAKE_OP0(int, getNumberOfRows)
    FAKE_OP(void, setNumberOfRows, (int v), v)
    FAKE_OP0(int, getNumberOfColumns)
    FAKE_OP(void, setNumberOfColumns, (int v), v)
    FAKE_OP0(int, getRowNumber)
    FAKE_OP(void, setRowNumber, (int v), v)
    FAKE_OP0(int, getColumnNumber)
    FAKE_OP(void, setColumnNumber, (int v), v)

private:
    FakeDevice& m_fake;
};

// Drawing operations are recorded with their coordinates and colours exactly as passed; nothing is
// checked against a screen size or colour range, so a test has to assert on those values itself.
class FakeTestPattern : public TestPatternInterface {
public:
    explicit FakeTestPattern(FakeDevice& fake) : TestPatternInterface(&fake), m_fake(fake) {}
    FAKE_OP0(int, getInternalTestPattern)
    FAKE_OP(void, setInternalTestPattern, (unsigned number), number)
    const Items& getInternalTestPatternList() override {
        // The member that keeps this list alive is not declared in this class but inherited, so
        // code in the base class that reads it sees the answer stored here.
        m_internalTestPatterns = m_fake.call<Items>(interfaceTypeName, "getInternalTestPatternList");
        return m_internalTestPatterns;
    }
    FAKE_OP0(void, clearPointTestPattern)
    FAKE_OP(void, setPointTestPatternColor, (TestPatternColour colour), colour)
    FAKE_OP(void, enablePointTestPattern, (bool enabled), enabled)
    FAKE_OP(void, addPointTestPattern, (const Points& points), points)
    FAKE_OP(void, setPointTestPattern, (const Points& points), points)
    FAKE_OP0(void, flushUserTestPattern)
    FAKE_OP0(void, clearUserTestPattern)
    FAKE_OP(void, showUserTestPatternGrid, (int a, int b, int c, int d, int e), a, b, c, d, e)
    FAKE_OP0(bool, isInternalTestPatternShowing)
    FAKE_OP(void, drawBoxes, (const Points& p, int w, int h, int r, int g, int b), p, w, h, r, g, b)
    FAKE_OP(void, drawLines, (int x1, int y1, int x2, int y2, int r, int g, int b), x1, y1, x2, y2, r, g, b)

private:
    FakeDevice& m_fake;
};

// Flush and clear take a wait flag here, while the operations of the same name in FakeTestPattern
// take none. The flag is only recorded; the call returns without waiting for any drawing.
// getBoxLimit is written out because it is const, which the macros cannot express.
class FakeUserTestPattern : public UserTestPatternInterface {
public:
    explicit FakeUserTestPattern(FakeDevice& fake) : UserTestPatternInterface(&fake), m_fake(fake) {}
    FAKE_OP(void, flushUserTestPattern, (bool wait), wait)
    FAKE_OP(void, clearUserTestPattern, (bool wait), wait)
    FAKE_OP(void, showUserTestPatternGrid, (int a, int b, int c, int d, int e), a, b, c, d, e)
    FAKE_OP(void, drawBoxes, (const Points& p, int w, int h, int r, int g, int b), p, w, h, r, g, b)
    FAKE_OP(void, drawLines, (int x1, int y1, int x2, int y2, int r, int g, int b), x1, y1, x2, y2, r, g, b)
    FAKE_OP0(bool, isUserTestPatternDisplayed)
    unsigned getBoxLimit() const override { return m_fake.call<unsigned>(interfaceTypeName, "getBoxLimit"); }

private:
    // A reference member keeps its full access inside const methods: the constness of the fake
    // does not extend to the device it refers to. That is why getBoxLimit can be const and still
    // add to the log.
    FakeDevice& m_fake;
};

class FakeIdentifyProjector : public IdentifyProjectorTestPatternInterface {
public:
    explicit FakeIdentifyProjector(FakeDevice& fake) : IdentifyProjectorTestPatternInterface(&fake), m_fake(fake) {}
    FAKE_OP(void, identifyProjector, (const Points& p, int w, int h, int r, int g, int b), p, w, h, r, g, b)
    FAKE_OP0(void, flushIdentifyTestPattern)
    FAKE_OP0(void, clearIdentifyTestPattern)

private:
    FakeDevice& m_fake;
};

// One template serves both block pattern interfaces. The base has to supply a Block type, an
// interfaceTypeName and the virtual methods overridden below. The using declaration for
// interfaceTypeName is required, since names in a base that depends on a template parameter are
// not found by plain lookup. That name is also what keeps the two instantiations apart in the log
// and the script.
template <class Interface>
class FakeBlockPattern : public Interface {
public:
    using Block = typename Interface::Block;
    using Interface::interfaceTypeName;
    explicit FakeBlockPattern(FakeDevice& fake) : Interface(&fake), m_fake(fake) {}
    // Among the operations below, the two setArbitraryBlocks overloads are recorded under one
    // name. They differ in their arguments: the list of Blocks comes with a start index, two
    // arguments in all, the list of points with a start, a point and a number, four in all.
    FAKE_OP(void, setPatternMode, (int v), v)
    FAKE_OP0(int, getPatternMode)
    FAKE_OP(void, setDisplayMode, (int v), v)
    FAKE_OP(void, setGapColor, (int v), v)
    FAKE_OP0(int, getArbitraryBlockLimit)
    FAKE_OP(void, setArbitraryBlock, (int i, const Point<int, 2>& c, const Point<int, 2>& e, int k), i, c, e, k)
    FAKE_OP(void, setArbitraryBlocks, (int start, const std::vector<Block>& blocks), start, blocks)
    FAKE_OP(void, setArbitraryBlocks, (int start, const Points& c, const Point<int, 2>& e, int k), start, c, e, k)
    FAKE_OP0(void, clearArbitraryBlocks)
    FAKE_OP(void, setArbitraryBlockRange, (int first, int last), first, last)
    FAKE_OP(void, setBinaryBlocksPerLine, (int v), v)
    FAKE_OP(void, setBinaryNumBlockLines, (int v), v)
    FAKE_OP(void, setBinaryBlockColor, (int v), v)
    FAKE_OP(void, setBinaryBlockExponent, (int a, int b), a, b)
    FAKE_OP(void, setBinaryStartPosition, (const Point<int, 2>& p), p)
    FAKE_OP(void, setBinaryStartBlockCount, (int v), v)
    FAKE_OP(void, setBinaryBlockSize, (const Point<int, 2>& p), p)
    FAKE_OP(void, setBinaryBlockSpacing, (const Point<int, 2>& p), p)
    FAKE_OP(void, flushCommandQueue, (bool wait), wait)

private:
    FakeDevice& m_fake;
};

// Nothing is held back until flushCommandQueue: each setter is recorded at the moment it is
// called, and the flush is one more entry. A test can therefore check that the flush comes after
// the settings, but settings show up in the log even if no flush follows.
class FakeGrid : public GridTestPatternInterface {
public:
    explicit FakeGrid(FakeDevice& fake) : GridTestPatternInterface(&fake), m_fake(fake) {}
    FAKE_OP(void, setLineColor, (int r, int g, int b), r, g, b)
    FAKE_OP(void, setBackgroundColor, (int r, int g, int b), r, g, b)
    FAKE_OP(void, setRange, (int a, int b, int c, int d), a, b, c, d)
    FAKE_OP(void, setLines, (int first, const std::vector<int>& positions), first, positions)
    FAKE_OP(void, setMode, (Mode mode), mode)
    FAKE_OP0(void, flushCommandQueue)

private:
    FakeDevice& m_fake;
};

class FakeStatus : public StatusInterface {
public:
    explicit FakeStatus(FakeDevice& fake) : StatusInterface(&fake), m_fake(fake) {}
    FAKE_OP0(int, getLampCounter)
    FAKE_OP0(std::vector<int>, getLampHours)
    FAKE_OP0(int, getProjectorHours)
    FAKE_OP0(int, getImageProcessorTemperature)
    FAKE_OP0(int, getPanelDriverTemperature)
    FAKE_OP0(int, getBackplaneTemperature)
    FAKE_OP0(int, getPostProcessingTemperature)
    FAKE_OP0(int, getPlyraFPGATemperature)
    FAKE_OP0(std::wstring, getSoftware)
    FAKE_OP0(std::wstring, getModel)
    FAKE_OP0(std::wstring, getSerialNumber)
    FAKE_OP0(std::vector<int>, getNativeResolution)
    FAKE_OP0(std::wstring, getSampleRate)
    FAKE_OP0(std::wstring, getSyncType)
    FAKE_OP0(int, getLampIntakeTemperature)
    FAKE_OP0(int, getLampExhaustTemperature)
    FAKE_OP0(int, getDMDHeatsinkTemperature)
    bool getAllTemperatures(std::vector<std::wstring>& names, std::vector<int>& values) override {
        // The script supplies only the bool. Both lists are emptied first, so contents the caller
        // had in them do not survive, and they stay empty even when the answer is true. Code that
        // pairs names with values by index thus sees two lists of equal length, zero.
        names.clear();
        values.clear();
        return m_fake.call<bool>(interfaceTypeName, "getAllTemperatures");
    }
    FAKE_OP0(std::wstring, getSync)
    FAKE_OP0(int, getLampOvertempIndicator)

private:
    FakeDevice& m_fake;
};

// Most operations here are plain records; getInputSignalList is written out because it returns a
// reference. Switching the input does not alter what getInputSignal or getSignalStatus answer, so
// each step of a switching sequence has to be scripted.
class FakeControl : public ControlInterface {
public:
    explicit FakeControl(FakeDevice& fake) : ControlInterface(&fake), m_fake(fake) {}
    FAKE_OP(void, setFactoryDefault, (unsigned v), v)
    FAKE_OP0(int, getInputSignal)
    const Items& getInputSignalList() override {
        // Stored in an inherited member before the reference is returned, so the list stays valid
        // after the call, until the next one replaces it.
        m_inputSignals = m_fake.call<Items>(interfaceTypeName, "getInputSignalList");
        return m_inputSignals;
    }
    FAKE_OP(void, setInputSignal, (unsigned input), input)
    FAKE_OP0(std::wstring, getSignalStatus)
    FAKE_OP(std::wstring, getOptionalInputSignalDescription, (unsigned input), input)
    FAKE_OP0(int, getShutter)
    FAKE_OP(void, setShutter, (unsigned closed), closed)
    FAKE_OP0(int, getPower)
    FAKE_OP(bool, setPower, (unsigned on), on)
    FAKE_OP0(bool, requestAutoSetup)
    FAKE_OP0(int, isAutoSetupEnabled)
    FAKE_OP0(int, isSourceLocked)
    FAKE_OP(void, setSourceLocked, (int locked), locked)
    FAKE_OP0(unsigned, getAutomaticInputCycling)
    FAKE_OP(void, setAutomaticInputCycling, (unsigned cycling), cycling)

private:
    FakeDevice& m_fake;
};

// No table of contents is kept: selectContent with a name that was not added before is recorded
// and answered from the script like any other.
class FakeIG : public IGInterface {
public:
    explicit FakeIG(FakeDevice& fake) : IGInterface(&fake), m_fake(fake) {}
    FAKE_OP(bool, addContent, (const std::wstring& name, IGContentProxy* content), name, content)
    FAKE_OP(bool, selectContent, (const std::wstring& name), name)

private:
    FakeDevice& m_fake;
};

class FakeModel : public ModelInterface {
public:
    explicit FakeModel(FakeDevice& fake) : ModelInterface(&fake), m_fake(fake) {}
    // The comma in Point<double, 3> does no harm here because it stands inside the parenthesised
    // parameter list. As a return type, the first macro argument, it would need an alias.
    FAKE_OP(bool, updatePositionOrientation, (Point<double, 3> position, Point<double, 3> orientation), position,
            orientation)
    FAKE_OP(bool, updatePerspectivePositionOrientation,
            (std::vector<float> perspective, Point<double, 3> position, Point<double, 3> orientation), perspective,
            position, orientation)

private:
    FakeDevice& m_fake;
};

class FakeUploadTestPattern : public UploadTestPatternInterface {
public:
    explicit FakeUploadTestPattern(FakeDevice& fake) : UploadTestPatternInterface(&fake), m_fake(fake) {}
    // The image is logged by reference only: images cannot be copied into the log.
    int uploadTestPattern(const image_t& image, const std::wstring& fileName, const std::wstring& name,
                          int slot) override {
        // The argument list holds the address of the image, valid only as long as the caller's
        // image exists. A test that inspects it has to do so before that image goes out of scope.
        // In the log text the word "image" stands in its place, followed by the file name, the
        // name and the slot.
        const std::any outcome = m_fake.record(
            interfaceTypeName, "uploadTestPattern",
            L"image, " + describeValue(fileName) + L", " + describeValue(name) + L", " + describeValue(slot),
            FakeArgs{std::any(&image), std::any(fileName), std::any(name), std::any(slot)});
        // Written out because record, unlike call, takes the log text and arguments ready made.
        // The operation name is repeated here as text and has to be kept in step with the one
        // recorded above.
        return scriptValueAs<int>(outcome, L"UploadTestPatternInterface::uploadTestPattern");
    }
    FAKE_OP0(Items, getAvailableUploadSlots)
    FAKE_OP(void, removeUploadedTestPattern, (int slot), slot)

private:
    FakeDevice& m_fake;
};

class FakeCheckPattern : public CheckPatternInterface {
public:
    explicit FakeCheckPattern(FakeDevice& fake) : CheckPatternInterface(&fake), m_fake(fake) {}
    FAKE_OP(void, displayCheckPattern,
            (int xSize, int ySize, int xShift, int yShift, bool sync, bool subliminal, bool sine), xSize, ySize, xShift,
            yShift, sync, subliminal, sine)
    FAKE_OP(void, clearCheckPattern, (bool sync), sync)

private:
    FakeDevice& m_fake;
};

// The matrix getters of the colour interface: value, minimum and maximum of one entry.
#define FAKE_COLOR_ENTRY(entry)                                                                                        \
    FAKE_OP0(int, get##entry)                                                                                          \
    FAKE_OP0(int, get##entry##Min)                                                                                     \
    FAKE_OP0(int, get##entry##Max)

class FakeColor : public ColorInterface {
public:
    explicit FakeColor(FakeDevice& fake) : ColorInterface(&fake), m_fake(fake) {}
    // FAKE_COLOR_ENTRY builds method names by pasting tokens: RedOfRed gives getRedOfRed,
    // getRedOfRedMin and getRedOfRedMax. A text search for the full getter names finds nothing
    // here, and renaming one in the interface means changing the macro argument. The setters are
    // spelled out, as only the getters come in threes.
    FAKE_OP0(bool, isColorMatcherEnabled)
    FAKE_OP0(int, getSelectedColorAdjustment)
    FAKE_COLOR_ENTRY(RedOfRed)
    FAKE_COLOR_ENTRY(GreenOfRed)
    FAKE_COLOR_ENTRY(BlueOfRed)
    FAKE_COLOR_ENTRY(RedOfGreen)
    FAKE_COLOR_ENTRY(GreenOfGreen)
    FAKE_COLOR_ENTRY(BlueOfGreen)
    FAKE_COLOR_ENTRY(RedOfBlue)
    FAKE_COLOR_ENTRY(GreenOfBlue)
    FAKE_COLOR_ENTRY(BlueOfBlue)
    FAKE_OP(void, setSelectedColorAdjustment, (int v), v)
    FAKE_OP(void, setRedOfRed, (int v), v)
    FAKE_OP(void, setGreenOfRed, (int v), v)
    FAKE_OP(void, setBlueOfRed, (int v), v)
    FAKE_OP(void, setRedOfGreen, (int v), v)
    FAKE_OP(void, setGreenOfGreen, (int v), v)
    FAKE_OP(void, setBlueOfGreen, (int v), v)
    FAKE_OP(void, setRedOfBlue, (int v), v)
    FAKE_OP(void, setGreenOfBlue, (int v), v)
    FAKE_OP(void, setBlueOfBlue, (int v), v)
    FAKE_LIST_OP(getSaturationValueRanges, std::vector<int>, (std::vector<int> & values), L"", values)
    FAKE_LIST_OP(getSaturationValues, std::vector<int>, (std::vector<int> & values), L"", values)
    FAKE_OP(void, setColorXY, (std::vector<int> & values, int which), values, which)
    FAKE_OP0(unsigned, getRedX)
    FAKE_OP0(unsigned, getRedY)
    FAKE_OP0(unsigned, getGreenX)
    FAKE_OP0(unsigned, getGreenY)
    FAKE_OP0(unsigned, getBlueX)
    FAKE_OP0(unsigned, getBlueY)
    FAKE_OP0(unsigned, getWhiteX)
    FAKE_OP0(unsigned, getWhiteY)
    FAKE_OP(void, setRedX, (int v), v)
    FAKE_OP(void, setRedY, (int v), v)
    FAKE_OP(void, setGreenX, (int v), v)
    FAKE_OP(void, setGreenY, (int v), v)
    FAKE_OP(void, setBlueX, (int v), v)
    FAKE_OP(void, setBlueY, (int v), v)
    FAKE_OP(void, setWhiteX, (int v), v)
    FAKE_OP(void, setWhiteY, (int v), v)
    FAKE_OP0(unsigned, getColorXYMin)
    FAKE_OP0(unsigned, getColorXYMax)
    FAKE_LIST_OP(getXYValues, std::vector<int>, (std::vector<int> & values, std::wstring name), name, values,
                 std::any(name))
    FAKE_OP0(unsigned, getColorTemperature)
    FAKE_OP(void, setColorTemperature, (unsigned kelvin), kelvin)
    FAKE_OP0(unsigned, getColorTemperatureMin)
    FAKE_OP0(unsigned, getColorTemperatureMax)
    FAKE_OUT_OP(void, getColorTemperatureRange, (unsigned& min, unsigned& max), min, max)
    FAKE_OP0(unsigned, getColorEnable)
    FAKE_OP(void, setColorEnable, (unsigned enable), enable)
    FAKE_OP0(bool, recalcColorXY)
    FAKE_OP0(bool, recalcColorSat)
    FAKE_OP(Gamut, getGamut, (std::wstring name), name)
    void setGamut(std::wstring name, Gamut gamut) override {
        // Written out so that the gamut is logged through describeGamut, after the name and a
        // comma. The outcome of record is dropped, so a value scripted for setGamut has no effect
        // on this method.
        m_fake.record(interfaceTypeName, "setGamut", name + L", " + describeGamut(gamut),
                      FakeArgs{std::any(name), std::any(gamut)});
    }
    void overwriteMaxDrives(Gamut gamut) override {
        // Same as setGamut but without a name: the text is the four points alone and the single
        // argument is the gamut itself, which a test can take from the record to compare numbers
        // instead of text.
        m_fake.record(interfaceTypeName, "overwriteMaxDrives", describeGamut(gamut), FakeArgs{std::any(gamut)});
    }
    const Items& getColorAdjustmentList() override {
        // As with the other lists returned by reference, the inherited member is overwritten on
        // each call, so two successive answers cannot be compared through two references.
        m_colorAdjustments = m_fake.call<Items>(interfaceTypeName, "getColorAdjustmentList");
        return m_colorAdjustments;
    }
    FAKE_OP0(std::vector<ColorAdjustmentType>, getColorAdjustmentTypes)

private:
    FakeDevice& m_fake;
};

class FakeGamma : public GammaInterface {
public:
    explicit FakeGamma(FakeDevice& fake) : GammaInterface(&fake), m_fake(fake) {}
    // getGammaCorrectionRange takes a scripted list of two numbers in parameter order: {-10, 10}
    // sets first to -10 and second to 10. The order is not checked, so a reversed script reaches
    // the caller reversed.
    FAKE_OP0(int, getType)
    FAKE_OP(void, setType, (int v), v)
    FAKE_OP0(int, getGamma)
    FAKE_OP(void, setGamma, (int v), v)
    FAKE_OP0(int, getGammaCorrection)
    FAKE_OP(void, setGammaCorrection, (int v), v)
    FAKE_OUT_OP(void, getGammaCorrectionRange, (int& first, int& second), first, second)
    FAKE_OP0(int, getSlope)
    FAKE_OP(void, setSlope, (int v), v)

private:
    FakeDevice& m_fake;
};

// Answers new objects, owned by the caller: the scripted groups and items (a group's items
// list stays null), an empty list or an empty system when nothing is scripted, no item then.
class FakeDynamicStatus : public DynamicStatusInterface {
public:
    explicit FakeDynamicStatus(FakeDevice& fake) : DynamicStatusInterface(&fake), m_fake(fake) {}
    std::vector<StatusGroup*>* getStatusGroups() override {
        // Scripted as a list of plain StatusGroup values; newGroups turns it into the pointers the
        // interface asks for, so a test does not have to allocate anything.
        return newGroups(m_fake.call<std::vector<StatusGroup>>(interfaceTypeName, "getStatusGroups"));
    }
    std::vector<StatusItem*>* getStatusItems(const std::string& group) override {
        // The vector holds raw pointers, so the caller has to delete the items one by one and then
        // the vector; deleting the vector alone would leak them. The result is an empty list, not
        // null, when there are no items.
        auto* items = new std::vector<StatusItem*>();
        // The list returned by the call lives until the loop ends and is then destroyed, hence a
        // separate heap copy of each item rather than a pointer into it.
        for (const StatusItem& item : m_fake.call<std::vector<StatusItem>>(interfaceTypeName, "getStatusItems", group))
            items->push_back(new StatusItem(item));
        return items;
    }
    StatusItem* getStatusItem(const std::string& group, int index) override {
        // Uses record instead of call because the raw outcome is needed: call returns a StatusItem
        // either way and could not tell "nothing scripted" from an item with default values.
        const std::any outcome =
            m_fake.record(interfaceTypeName, "getStatusItem", describeValue(group) + L", " + describeValue(index),
                          FakeArgs{std::any(group), std::any(index)});
        // Null is how the caller learns that there is no such item. The group and index are not
        // looked up in any list; they are only recorded.
        if (!outcome.has_value())
            return nullptr;
        return new StatusItem(scriptValueAs<StatusItem>(outcome, L"DynamicStatusInterface::getStatusItem"));
    }
    StatusSystem* getStatusSystem() override {
        auto* system = new StatusSystem();
        // The script for getStatusSystem is a list of groups, not a StatusSystem. Only the groups
        // are set here; other members keep what the constructor of StatusSystem gave them. The
        // caller owns the system as well as the groups and their list.
        system->groups = newGroups(m_fake.call<std::vector<StatusGroup>>(interfaceTypeName, "getStatusSystem"));
        return system;
    }

private:
    // Shared by getStatusGroups and getStatusSystem. It makes one new object per scripted group in
    // the same order, and an empty list, never null, for an empty input.
    static std::vector<StatusGroup*>* newGroups(const std::vector<StatusGroup>& groups) {
        auto* list = new std::vector<StatusGroup*>();
        // Taken by value on purpose of the next step: the copy can be changed while the scripted
        // group stays as it was.
        for (StatusGroup group : groups) {
            // A copied pointer would make the returned group and the scripted one share a single
            // items list, which would be freed twice if both owners deleted it. Callers get the
            // items through getStatusItems instead.
            group.items = nullptr;
            list->push_back(new StatusGroup(group));
        }
        return list;
    }
    FakeDevice& m_fake;
};

class FakeOSD : public OSDInterface {
public:
    explicit FakeOSD(FakeDevice& fake) : OSDInterface(&fake), m_fake(fake) {}
    FAKE_OP0(bool, isMenuDisplayed)
    FAKE_OP(void, enableMenu, (bool enable), enable)

private:
    FakeDevice& m_fake;
};

class FakeRemote : public RemoteInterface {
public:
    explicit FakeRemote(FakeDevice& fake) : RemoteInterface(&fake), m_fake(fake) {}
    FAKE_OP(void, sendKeyCode, (int code), code)
    FAKE_OP(void, sendOSD, (int code), code)

private:
    FakeDevice& m_fake;
};

class FakeLanguage : public LanguageInterface {
public:
    explicit FakeLanguage(FakeDevice& fake) : LanguageInterface(&fake), m_fake(fake) {}

protected:
    // Both operations are protected, so code that holds a FakeLanguage cannot call them directly.
    // Virtual calls made from within the base class still arrive here and are recorded.
    FAKE_OP0(Language, getLanguage)
    FAKE_OP(void, setLanguage, (Language language), language)

private:
    FakeDevice& m_fake;
};

// No movement is simulated: a start has no running state, a stop without a start is accepted, and
// steps are not added up. What a test can check is the order of the entries, such as
// startFocusMove followed by stopFocusMove.
class FakeRelativeLens : public RelativeLensInterface {
public:
    explicit FakeRelativeLens(FakeDevice& fake) : RelativeLensInterface(&fake), m_fake(fake) {}
    FAKE_OP(void, startFocusMove, (bool forward), forward)
    FAKE_OP0(void, stopFocusMove)
    FAKE_OP(void, stepFocusMove, (int steps), steps)
    FAKE_OP(void, startZoomMove, (bool forward), forward)
    FAKE_OP0(void, stopZoomMove)
    FAKE_OP(void, stepZoomMove, (int steps), steps)
    FAKE_OP(void, startHorizontalOffsetMove, (bool forward), forward)
    FAKE_OP0(void, stopHorizontalOffsetMove)
    FAKE_OP(void, stepHorizontalOffsetMove, (int steps), steps)
    FAKE_OP(void, startVerticalOffsetMove, (bool forward), forward)
    FAKE_OP0(void, stopVerticalOffsetMove)
    FAKE_OP(void, stepVerticalOffsetMove, (int steps), steps)

private:
    FakeDevice& m_fake;
};

// Both set overloads are recorded as "set" with the code first; only the second argument, an int
// or a wide string, shows which one ran.
class FakeMenu : public MenuInterface {
public:
    explicit FakeMenu(FakeDevice& fake) : MenuInterface(&fake), m_fake(fake) {}
    FAKE_OP(Menu, getMenu, (const std::string& code), code)
    FAKE_OP(void, set, (const std::string& code, int value), code, value)
    FAKE_OP(void, set, (const std::string& code, const std::wstring& value), code, value)
    FAKE_OP0(void, deregisterNotifications)

private:
    FakeDevice& m_fake;
};

class FakeNetwork : public NetworkInterface {
public:
    explicit FakeNetwork(FakeDevice& fake) : NetworkInterface(&fake), m_fake(fake) {}
    // The address parts are recorded as text without being parsed, and with dhcp true they are
    // recorded just the same. The order ip, mask, gateway matters, since all three have the same
    // type and a swap would compile.
    FAKE_OP(bool, setAddress, (bool dhcp, std::string ip, std::string mask, std::string gateway), dhcp, ip, mask,
            gateway)
    FAKE_OP0(std::string, getIpAddress)
    FAKE_OP0(std::string, getNetMask)
    FAKE_OP0(std::string, getGateway)
    FAKE_OP0(bool, getDHCP)

private:
    FakeDevice& m_fake;
};

class FakeFirmware : public FirmwareInterface {
public:
    explicit FakeFirmware(FakeDevice& fake) : FirmwareInterface(&fake), m_fake(fake) {}
    void updateFirmware(const std::wstring& path, EventStatus* status) override {
        // The log text says only whether a status object was passed, "path, status" or "path,
        // null" with the real path in front, because an address would change from run to run. The
        // pointer itself is in the arguments. This method does not signal the status, so code
        // waiting on it needs the event from elsewhere.
        m_fake.record(interfaceTypeName, "updateFirmware", path + (status ? L", status" : L", null"),
                      FakeArgs{std::any(path), std::any(status)});
    }
    FAKE_OP(void, updateFirmware, (const std::wstring& path), path)
    FAKE_OP0(void, cancelUpdate)
    // Takes a scripted (valid, message) pair.
    void verifyFirmware(bool& valid, std::wstring& message) override {
        // One call answers both references, so the flag and the message always come from the same
        // script entry. Both are overwritten, whatever the caller had in them.
        const auto answer = m_fake.call<std::pair<bool, std::wstring>>(interfaceTypeName, "verifyFirmware");
        valid = answer.first;
        message = answer.second;
    }
    void updateStatus(EventStatus* status) override {
        // Recorded under its own name but with the same wording as in updateFirmware. There is no
        // path here, so the whole text is "status" or "null".
        m_fake.record(interfaceTypeName, "updateStatus", status ? L"status" : L"null", FakeArgs{std::any(status)});
    }
    FAKE_OP0(int, getPercentComplete)
    FAKE_OP0(void, restart)

private:
    FakeDevice& m_fake;
};

class FakeInterrogator : public InterrogatorInterface {
public:
    explicit FakeInterrogator(FakeDevice& fake) : InterrogatorInterface(&fake), m_fake(fake) {}
    FAKE_OP0(void, startInterrogator)
    InterrogatorStatus* getStatus() override {
        // Allocates a new object on each call and keeps no pointer to it, so the caller has to
        // delete it. It is not null even when nothing is scripted, unlike the answer of
        // getStatusItem.
        return new InterrogatorStatus(m_fake.call<InterrogatorStatus>(interfaceTypeName, "getStatus"));
    }
    FAKE_OP0(std::wstring, getUrl)

private:
    FakeDevice& m_fake;
};

class FakeProjectorBusy : public ProjectorBusyInterface {
public:
    explicit FakeProjectorBusy(FakeDevice& fake) : ProjectorBusyInterface(&fake), m_fake(fake) {}
    FAKE_OP0(void, showProjectorBusy)
    FAKE_OP0(void, hideProjectorBusy)

private:
    FakeDevice& m_fake;
};

// Showing and hiding do not drive isPreviewDisplayed, whose answer is scripted. It is written out
// because the method is const.
class FakeWarpPreview : public WarpPreviewInterface {
public:
    explicit FakeWarpPreview(FakeDevice& fake) : WarpPreviewInterface(&fake), m_fake(fake) {}
    FAKE_OP(void, showPreview, (const Points& points, int r, int g, int b), points, r, g, b)
    FAKE_OP0(void, hidePreview)
    FAKE_OP0(void, flushPreview)
    bool isPreviewDisplayed() const override { return m_fake.call<bool>(interfaceTypeName, "isPreviewDisplayed"); }

private:
    FakeDevice& m_fake;
};

// One axis of the lens: its value, range and whether it moves.
#define FAKE_LENS_AXIS(Axis)                                                                                           \
    FAKE_OP(void, set##Axis, (int v), v)                                                                               \
    FAKE_OP0(int, get##Axis)                                                                                           \
    FAKE_OP0(int, get##Axis##Max)                                                                                      \
    FAKE_OP0(int, get##Axis##Min)                                                                                      \
    FAKE_OUT_OP(void, get##Axis##Range, (int& min, int& max), min, max)                                                \
    FAKE_OP0(bool, is##Axis##Enabled)
// One offset of the lens, with its quirks: getter before setter, the limits through references.
#define FAKE_LENS_OFFSET(Axis)                                                                                         \
    FAKE_OP0(int, get##Axis)                                                                                           \
    FAKE_OP(void, set##Axis, (int v), v)                                                                               \
    FAKE_OUT_OP(void, get##Axis##Range, (int& min, int& max), min, max)                                                \
    FAKE_OUT_OP(void, get##Axis##Min, (int& min), min)                                                                 \
    FAKE_OUT_OP(void, get##Axis##Max, (int& max), max)                                                                 \
    FAKE_OP0(bool, is##Axis##Enabled)

class FakeLens : public LensInterface {
public:
    explicit FakeLens(FakeDevice& fake) : LensInterface(&fake), m_fake(fake) {}
    // getLensValues fills sixteen outputs from one list: value, minimum and maximum for focus,
    // zoom, horizontal and vertical, then four flags at positions 12 to 15. Scripting {50, 0, 100}
    // gives focus 50 with the range 0 to 100, leaves the other numbers 0 and the flags false, and
    // still answers true. It does not consult the scripts of the single getters.
    FAKE_LENS_AXIS(Focus)
    FAKE_LENS_AXIS(Zoom)
    FAKE_LENS_OFFSET(HorizontalOffset)
    FAKE_LENS_OFFSET(VerticalOffset)
    FAKE_OUT_OP(bool, getLensValues,
                (int& focus, int& focusMin, int& focusMax, int& zoom, int& zoomMin, int& zoomMax, int& horizontal,
                 int& horizontalMin, int& horizontalMax, int& vertical, int& verticalMin, int& verticalMax,
                 bool& focusEnabled, bool& zoomEnabled, bool& horizontalEnabled, bool& verticalEnabled),
                focus, focusMin, focusMax, zoom, zoomMin, zoomMax, horizontal, horizontalMin, horizontalMax, vertical,
                verticalMin, verticalMax, focusEnabled, zoomEnabled, horizontalEnabled, verticalEnabled)

private:
    FakeDevice& m_fake;
};

// In getSettings the one unsigned output sits between the ints: positions 0 to 12 fill s0 to s12,
// position 13 fills u0, and 14 and 15 fill s13 and s14. A script has to count u0 in, or the last
// two values land one place too early.
class FakeLamp : public LampInterface {
public:
    explicit FakeLamp(FakeDevice& fake) : LampInterface(&fake), m_fake(fake) {}
    // getLampPowerRange exists twice under one recorded name. The form with references expects a
    // scripted std::vector<int>, the one without parameters a std::wstring, so a single scripted
    // value suits only one of them.
    FAKE_OP0(bool, isLampPowerEnabled)
    FAKE_OP0(int, getLampPower)
    FAKE_OP0(int, getLampPowerMin)
    FAKE_OP0(int, getLampPowerMax)
    FAKE_OUT_OP(void, getLampPowerRange, (int& min, int& max), min, max)
    FAKE_OP0(std::wstring, getLampPowerRange)
    FAKE_OP(void, setLampPower, (unsigned v), v)
    FAKE_OP0(bool, isIntensityEnabled)
    FAKE_OP0(int, getIntensity)
    FAKE_OP0(int, getIntensityMin)
    FAKE_OP0(int, getIntensityMax)
    FAKE_OUT_OP(void, getIntensityRange, (int& min, int& max), min, max)
    FAKE_OP(void, setIntensity, (unsigned v), v)
    FAKE_OP0(bool, isApertureEnabled)
    FAKE_OP0(int, getAperture)
    FAKE_OP0(int, getApertureMin)
    FAKE_OP0(int, getApertureMax)
    FAKE_OP0(int, getApertureControlType)
    FAKE_OUT_OP(void, getApertureRange, (int& min, int& max), min, max)
    const Items& getApertureModeList() override {
        // Stored in a member of this class so that the returned reference outlives the call;
        // getLampModeList does the same with a member of its own.
        m_apertureModes = m_fake.call<Items>(interfaceTypeName, "getApertureModeList");
        return m_apertureModes;
    }
    FAKE_OP(void, setAperture, (unsigned v), v)
    FAKE_OP(void, adjustAperture, (unsigned step), step)
    FAKE_OP(void, setApertureControlType, (int v), v)
    FAKE_OP0(bool, isDynamicIrisAvailable)
    FAKE_OP0(bool, isDynamicIrisModeEnabled)
    FAKE_OP0(int, getDynamicIrisMode)
    FAKE_OP(void, setDynamicIrisMode, (unsigned v), v)
    FAKE_OP0(int, getLampMode)
    FAKE_OP0(int, getLampLimit)
    FAKE_OP0(int, getConditioning)
    FAKE_OP0(int, getMessageEnable)
    FAKE_OP0(int, getSize)
    FAKE_OP0(int, getStatus)
    const Items& getLampModeList() override {
        m_lampModes = m_fake.call<Items>(interfaceTypeName, "getLampModeList");
        return m_lampModes;
    }
    FAKE_OP(void, setLampMode, (unsigned v), v)
    FAKE_OP(void, setConditioning, (unsigned v), v)
    FAKE_OP(void, setMessageEnable, (unsigned v), v)
    FAKE_OP(void, setSize, (unsigned v), v)
    FAKE_OP0(std::wstring, getLampChanged)
    FAKE_OP0(std::wstring, getLOCModule)
    FAKE_OP(void, setLampChanged, (const std::wstring& when), when)
    FAKE_OP(void, setLOCModule, (const std::wstring& module), module)
    FAKE_OUT_OP(bool, getSettings,
                (int& s0, int& s1, int& s2, int& s3, int& s4, int& s5, int& s6, int& s7, int& s8, int& s9, int& s10,
                 int& s11, int& s12, unsigned& u0, int& s13, int& s14),
                s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, u0, s13, s14)
    FAKE_OUT_OP(bool, getEnabledSettings, (bool& e0, bool& e1, bool& e2, bool& e3, bool& e4), e0, e1, e2, e3, e4)
    void getLampHistory(std::vector<LampHistoryBean>& history) override {
        // The assignment replaces the caller's list as a whole; entries are not appended to
        // earlier ones. There is no return value, so an empty history and a missing script cannot
        // be told apart by a flag.
        history = m_fake.call<std::vector<LampHistoryBean>>(interfaceTypeName, "getLampHistory");
    }

private:
    FakeDevice& m_fake;
    Items m_apertureModes;
    Items m_lampModes;
};

// One motor of the lamp's alignment.
#define FAKE_LAMP_MOTOR(Motor)                                                                                         \
    FAKE_OP0(int, get##Motor##MotorPosition)                                                                           \
    FAKE_OP0(int, get##Motor##MotorPositionMin)                                                                        \
    FAKE_OP0(int, get##Motor##MotorPositionMax)                                                                        \
    FAKE_OP(void, set##Motor##MotorPosition, (int position), position)

class FakeLampLOC : public LampLOCInterface {
public:
    explicit FakeLampLOC(FakeDevice& fake) : LampLOCInterface(&fake), m_fake(fake) {}
    // Starting the automatic run changes neither isAutomaticLampLOCRunning nor the progress. Code
    // that polls until the run has finished needs scripted answers that end it, or it would keep
    // polling. FAKE_LAMP_MOTOR(X) adds getXMotorPosition, its Min and Max forms and
    // setXMotorPosition, likewise for Y and Z.
    FAKE_OP0(void, startAutomaticLampLOC)
    FAKE_OP0(void, stopAutomaticLampLOC)
    FAKE_OP0(bool, isAutomaticLampLOCRunning)
    FAKE_LAMP_MOTOR(X)
    FAKE_LAMP_MOTOR(Y)
    FAKE_LAMP_MOTOR(Z)
    FAKE_OP0(int, getAutomaticLampLOCProgress)
    FAKE_OP0(int, getCurrentIntensity)
    FAKE_OP0(int, getIntensityMinimum)
    FAKE_OP0(int, getIntensityMaximum)

private:
    FakeDevice& m_fake;
};

}  // namespace

// Builds the fake for one enumerator and hands over ownership; the device stays with the caller.
// Each call makes a new object, so two fakes of the same kind share the device's log and script
// but not their stored lists. Deleting through BaseInterface relies on that class having a virtual
// destructor.
std::unique_ptr<BaseInterface> makeFakeInterface(FakeInterface which, FakeDevice& device) {
    switch (which) {
    case FakeInterface::Warp: return std::make_unique<FakeWarp>(device);
    case FakeInterface::Blending: return std::make_unique<FakeBlending>(device);
    case FakeInterface::Masking: return std::make_unique<FakeMasking>(device);
    case FakeInterface::BlackLevel: return std::make_unique<FakeBlackLevel>(device);
    case FakeInterface::Status: return std::make_unique<FakeStatus>(device);
    case FakeInterface::Tiling: return std::make_unique<FakeTiling>(device);
    case FakeInterface::TestPattern: return std::make_unique<FakeTestPattern>(device);
    case FakeInterface::UserTestPattern: return std::make_unique<FakeUserTestPattern>(device);
    case FakeInterface::IdentifyProjector: return std::make_unique<FakeIdentifyProjector>(device);
    // The two block enumerators differ only in the template argument, and thereby in the interface
    // name under which operations are recorded and scripted.
    case FakeInterface::PreWarpBlock: return std::make_unique<FakeBlockPattern<PreWarpBlockPatternInterface>>(device);
    case FakeInterface::ProjectorBlock:
        return std::make_unique<FakeBlockPattern<ProjectorBlockPatternInterface>>(device);
    case FakeInterface::Grid: return std::make_unique<FakeGrid>(device);
    case FakeInterface::Control: return std::make_unique<FakeControl>(device);
    case FakeInterface::Upload: return std::make_unique<FakeUploadTestPattern>(device);
    case FakeInterface::CheckPattern: return std::make_unique<FakeCheckPattern>(device);
    case FakeInterface::Color: return std::make_unique<FakeColor>(device);
    case FakeInterface::Gamma: return std::make_unique<FakeGamma>(device);
    case FakeInterface::DynamicStatus: return std::make_unique<FakeDynamicStatus>(device);
    case FakeInterface::OSD: return std::make_unique<FakeOSD>(device);
    case FakeInterface::Remote: return std::make_unique<FakeRemote>(device);
    case FakeInterface::Language: return std::make_unique<FakeLanguage>(device);
    case FakeInterface::RelativeLens: return std::make_unique<FakeRelativeLens>(device);
    case FakeInterface::Menu: return std::make_unique<FakeMenu>(device);
    case FakeInterface::Network: return std::make_unique<FakeNetwork>(device);
    case FakeInterface::Firmware: return std::make_unique<FakeFirmware>(device);
    case FakeInterface::Interrogator: return std::make_unique<FakeInterrogator>(device);
    case FakeInterface::ProjectorBusy: return std::make_unique<FakeProjectorBusy>(device);
    case FakeInterface::WarpPreview: return std::make_unique<FakeWarpPreview>(device);
    case FakeInterface::Lens: return std::make_unique<FakeLens>(device);
    case FakeInterface::Lamp: return std::make_unique<FakeLamp>(device);
    case FakeInterface::LampLOC: return std::make_unique<FakeLampLOC>(device);
    case FakeInterface::IG: return std::make_unique<FakeIG>(device);
    case FakeInterface::Model: return std::make_unique<FakeModel>(device);
    }
    // Reached only for a value that matches no case. The switch has no default, so a compiler that
    // warns about unhandled enumerators can point here when one is added; until its case exists,
    // the caller gets null.
    return nullptr;
}

}  // namespace PlatformTesting
