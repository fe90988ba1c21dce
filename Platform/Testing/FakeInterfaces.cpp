#include "Testing/FakeInterfaces.h"

#include "Devices/ControlInterfaces.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/PatternInterfaces.h"

// Every operation records itself through FakeDevice::call, which logs it and answers from its
// script; the few that fill lists or call back are written out.
#define FAKE_OP(R, name, params, ...)                                                                                  \
    R name params override {                                                                                           \
        return m_fake.call<R>(interfaceTypeName, #name, __VA_ARGS__);                                                  \
    }
#define FAKE_OP0(R, name)                                                                                              \
    R name() override {                                                                                                \
        return m_fake.call<R>(interfaceTypeName, #name);                                                               \
    }
#define FAKE_PROXY_OP(name)                                                                                            \
    FAKE_OP(void, name, (int l, MeshProxy* m, BlendProxy* a, BlendProxy* b, BlendProxy* c, BlendProxy* d), l, m, a, b, \
            c, d)
#define FAKE_ALL_OP(name)                                                                                              \
    FAKE_OP(int, name,                                                                                                 \
            (int w, int b, int m, int s, int u, int k, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,      \
             BlendProxy* blend, BlendProxy* uniformity, BlackLevelProxy* blackLevel),                                  \
            w, b, m, s, u, k, mesh, mask, screenMask, blend, uniformity, blackLevel)

namespace PlatformTesting {
namespace {

using Points = std::vector<Point<int, 2>>;
using Items = std::vector<TestPatternItem>;

class FakeWarp : public WarpInterface {
public:
    explicit FakeWarp(FakeDevice& fake) : WarpInterface(&fake), m_fake(fake) {}
    FAKE_OP(int, previewWarp, (int l, MeshProxy* m, BlendProxy* a, BlendProxy* b, BlendProxy* c, BlendProxy* d), l, m,
            a, b, c, d)
    FAKE_OP(int, saveWarp, (int location, MeshProxy* mesh, bool flag), location, mesh, flag)
    FAKE_OP0(int, flushWarp)
    void evaluateWarp(MeshProxy* mesh, SegmentsCallback segments, MessageCallback message, int job,
                      const std::atomic<int>* currentJob) override {
        const std::any outcome =
            m_fake.record(interfaceTypeName, "evaluateWarp",
                          describeValue(mesh) + L", " + describeValue(job) + L", " + describeValue(currentJob),
                          FakeArgs{std::any(mesh), std::any(job), std::any(currentJob)});
        if (currentJob && currentJob->load(std::memory_order_relaxed) != job)
            return;  // a newer evaluation was asked for
        if (const auto* text = std::any_cast<std::wstring>(&outcome)) {
            if (message)
                message(*text);
        } else if (segments) {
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
    FAKE_OP0(Range, getWarpMemLocRange)
    const Items& getWarpNamesAndLocations() override {
        m_warpNames = m_fake.call<Items>(interfaceTypeName, "getWarpNamesAndLocations");
        return m_warpNames;
    }
    const Items& getBlendNamesAndLocations() override {
        m_blendNames = m_fake.call<Items>(interfaceTypeName, "getBlendNamesAndLocations");
        return m_blendNames;
    }

private:
    FakeDevice& m_fake;
    Items m_warpNames;
    Items m_blendNames;
};

class FakeBlending : public BlendingInterface {
public:
    explicit FakeBlending(FakeDevice& fake) : BlendingInterface(&fake), m_fake(fake) {}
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

class FakeTestPattern : public TestPatternInterface {
public:
    explicit FakeTestPattern(FakeDevice& fake) : TestPatternInterface(&fake), m_fake(fake) {}
    FAKE_OP0(int, getInternalTestPattern)
    FAKE_OP(void, setInternalTestPattern, (unsigned number), number)
    const Items& getInternalTestPatternList() override {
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

template <class Interface>
class FakeBlockPattern : public Interface {
public:
    using Block = typename Interface::Block;
    using Interface::interfaceTypeName;
    explicit FakeBlockPattern(FakeDevice& fake) : Interface(&fake), m_fake(fake) {}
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
        names.clear();
        values.clear();
        return m_fake.call<bool>(interfaceTypeName, "getAllTemperatures");
    }
    FAKE_OP0(std::wstring, getSync)
    FAKE_OP0(int, getLampOvertempIndicator)

private:
    FakeDevice& m_fake;
};

class FakeControl : public ControlInterface {
public:
    explicit FakeControl(FakeDevice& fake) : ControlInterface(&fake), m_fake(fake) {}
    FAKE_OP(void, setFactoryDefault, (unsigned v), v)
    FAKE_OP0(int, getInputSignal)
    const Items& getInputSignalList() override {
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

class FakeUploadTestPattern : public UploadTestPatternInterface {
public:
    explicit FakeUploadTestPattern(FakeDevice& fake) : UploadTestPatternInterface(&fake), m_fake(fake) {}
    // The image is logged by reference only: images cannot be copied into the log.
    int uploadTestPattern(const image_t& image, const std::wstring& fileName, const std::wstring& name,
                          int slot) override {
        const std::any outcome = m_fake.record(
            interfaceTypeName, "uploadTestPattern",
            L"image, " + describeValue(fileName) + L", " + describeValue(name) + L", " + describeValue(slot),
            FakeArgs{std::any(&image), std::any(fileName), std::any(name), std::any(slot)});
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

}  // namespace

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
    case FakeInterface::PreWarpBlock: return std::make_unique<FakeBlockPattern<PreWarpBlockPatternInterface>>(device);
    case FakeInterface::ProjectorBlock:
        return std::make_unique<FakeBlockPattern<ProjectorBlockPatternInterface>>(device);
    case FakeInterface::Grid: return std::make_unique<FakeGrid>(device);
    case FakeInterface::Control: return std::make_unique<FakeControl>(device);
    case FakeInterface::Upload: return std::make_unique<FakeUploadTestPattern>(device);
    case FakeInterface::CheckPattern: return std::make_unique<FakeCheckPattern>(device);
    }
    return nullptr;
}

}  // namespace PlatformTesting
