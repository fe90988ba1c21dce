// The command-line PGM export, all three layers (argument: the number of threads, 0 for all),
// beside writing the same bytes with fwrite: of one 1920 x 1200 projector, and of the whole
// stage example (three projectors, edge blends, masks and control-point warps); and the export's
// PGM writer alone on one grid beside one fwrite of the grid's bytes.

#include "BenchThreads.h"
#include "ShareNothingCeiling.h"
#include "PlyraMain/canvas/BULayer.h"
#include "PlyraMain/canvas/BlendLayer.h"
#include "PlyraMain/canvas/BlendLockScope.h"
#include "PlyraMain/canvas/BlendRenderer.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraMain/canvas/BrightnessGrid.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/CanvasView.h"
#include "PlyraMain/canvas/EdgeBlendGraphic.h"
#include "PlyraMain/canvas/MaskGraphic.h"
#include "PlyraMain/canvas/MaskLayer.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/canvas/WarpGraphic.h"
#include "PlyraMain/dialogs/AsyncDeviceModel.h"
#include "PlyraMain/dialogs/ProjectorButtonModels.h"
#include "PlyraMain/shell/ExportPGM.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/blend/IBlendOwner.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/blend/MaskCurve.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "PlyraControl/warp/ILatticeBatch.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceManager.h"
#include "Testing/FakeDeviceType.h"
#include "PlyraMain/shell/OpenFileProcessing.h"
#include "DeviceHub/DeviceManager.h"
#include "Common/Utf.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/Images.h"
#include "Devices/PatternInterfaces.h"
#include "Common/CriticalSectionLock.h"
#include "Common/ParallelFor.h"
#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QGraphicsSceneHoverEvent>
#include <QStyleOptionGraphicsItem>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <limits>
#include <random>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Cuts the element that starts with `start` (up to and including `end`) out of `text`.
void cut(std::string& text, const std::string& start, const std::string& end) {
    const std::size_t from = text.find(start);
    const std::size_t to = text.find(end, from);
    if (from != std::string::npos && to != std::string::npos)
        text.erase(from, to + end.size() - from);
}

/// A working folder with the stage example reduced to its left projector (a control-point
/// warp, a mask and edge blends).
struct Workspace {
    Workspace() {
        folder = fs::temp_directory_path() / ("plyra-main-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        std::string text = readFile(fs::path(PLYRA_EXAMPLES_DIR) / "three-projector-stage.plyrax");
        for (const char* uid : {"OFP-00:00:00:00:01:02", "OFP-00:00:00:00:01:03"}) {
            const std::size_t device = text.find(std::string("<device UID=\"") + uid);
            const std::size_t projector = text.rfind("<Projector ", device);
            text.erase(projector, text.find("</Projector>", device) + 12 - projector);
            cut(text, std::string("<Set ProjectorUID=\"") + uid, "</Set>");
        }
        document = folder / "one-projector.plyrax";
        std::ofstream(document, std::ios::binary) << text;
        previous = fs::current_path();
        fs::current_path(folder);
    }
    ~Workspace() {
        fs::current_path(previous);
        fs::remove_all(folder);
    }
    fs::path folder, document, previous;
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

/// Makes `folder` the working folder (where the export writes) until it goes.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(m_previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    fs::path m_previous;
};

/// Runs the export of `document` into the working folder; 0 on success. The export reports on
/// standard output, which is the benchmark's own: it is silenced meanwhile.
int exportSilently(const ExportPGMOptions& options, const std::wstring& document) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    const int result = exportPGMFilesFromPlyraFile(options, document);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(devNull);
    close(saved);
    return result;
}

ExportPGMOptions allLayers() {
    ExportPGMOptions options;
    options.warp = options.blend = options.mask = true;
    return options;
}

void exportThreeLayers(benchmark::State& state) {
    const PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const ExportPGMOptions options = allLayers();
    const std::wstring document = workspace().document.wstring();
    for (auto _ : state) {
        if (exportSilently(options, document) != 0) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf([&] { exportSilently(options, document); }); });
}
BENCHMARK(exportThreeLayers)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same three files' bytes written with fwrite.
void fwriteSameBytes(benchmark::State& state) {
    workspace();
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name : {"Stage left-warp.pgm", "Stage left-blend.pgm", "Stage left-mask.pgm"}) {
        std::string bytes = readFile(workspace().folder / name);
        if (bytes.empty()) {
            state.SkipWithError("run exportThreeLayers first");
            return;
        }
        files.emplace_back(std::string("copy-") + name, std::move(bytes));
    }
    for (auto _ : state) {
        for (const auto& [name, bytes] : files) {
            std::FILE* file = std::fopen(name.c_str(), "w");
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
}
BENCHMARK(fwriteSameBytes)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

/// The stage example as it is, exported into a folder of its own; the export's files, read
/// back once, are what the anchor writes.
struct StageWorkspace {
    StageWorkspace() {
        folder = fs::temp_directory_path() / ("plyra-main-bench-stage-" + std::to_string(getpid()));
        fs::create_directories(folder);
        document = (fs::path(PLYRA_EXAMPLES_DIR) / "three-projector-stage.plyrax").wstring();
        const WorkingFolder here(folder);
        if (exportSilently(allLayers(), document) != 0)
            return;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".pgm")
                files.emplace_back(entry.path().filename().string(), readFile(entry.path()));
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            bytes += static_cast<std::int64_t>(file.second.size());
    }
    ~StageWorkspace() { fs::remove_all(folder); }
    fs::path folder;
    std::wstring document;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::int64_t bytes = 0;
};

StageWorkspace& stage() {
    static StageWorkspace w;
    return w;
}

void exportStage(benchmark::State& state) {
    StageWorkspace& workspace = stage();
    if (workspace.files.empty()) {
        state.SkipWithError("the stage example does not export");
        return;
    }
    const PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const WorkingFolder here(workspace.folder);
    const ExportPGMOptions options = allLayers();
    for (auto _ : state) {
        if (exportSilently(options, workspace.document) != 0) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * workspace.bytes);
    state.counters["files"] = static_cast<double>(workspace.files.size());
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)), [&](int) {
        return PlyraBench::secondsOf([&] { exportSilently(options, workspace.document); });
    });
}
BENCHMARK(exportStage)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the stage export's files, the very bytes it wrote, each opened, written by one
// fwrite and closed as the export does. Writing takes one thread either way.
void fwriteStageBytes(benchmark::State& state) {
    StageWorkspace& workspace = stage();
    if (workspace.files.empty()) {
        state.SkipWithError("the stage example does not export");
        return;
    }
    const WorkingFolder here(workspace.folder);
    for (auto _ : state) {
        for (const auto& [name, bytes] : workspace.files) {
            std::FILE* file = std::fopen(name.c_str(), "w");
            if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
                state.SkipWithError("the bytes could not be written");
                if (file)
                    std::fclose(file);
                return;
            }
            std::fclose(file);
        }
    }
    state.SetBytesProcessed(state.iterations() * workspace.bytes);
    state.counters["files"] = static_cast<double>(workspace.files.size());
}
BENCHMARK(fwriteStageBytes)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

/// A 1920 x 1200 grid as the export's layers hold them: full where no blend falls, a ramp over
/// the overlap, black where the mask covers, warp-like values in the rows between.
StructuredGrid<std::uint8_t> layerLikeGrid() {
    StructuredGrid<std::uint8_t> grid(1920, 1200);
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            std::uint8_t value = 255;
            if (y < 120)
                value = 0;
            else if (y % 200 < 40)
                value = static_cast<std::uint8_t>((x * 7 + y * 3) % 256);
            else if (x >= 1500)
                value = static_cast<std::uint8_t>(255 - (x - 1500) * 255 / 420);
            grid.at(x, y) = value;
        }
    return grid;
}

// The export's PGM writer on one grid: the file opened, written and closed as the export writes
// each; one thread and all of them, where it reports its efficiency beside the share-nothing
// ceiling.
void pgmWriterOneGrid(benchmark::State& state) {
    const PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const WorkingFolder here(workspace().folder);
    const StructuredGrid<std::uint8_t> grid = layerLikeGrid();
    const std::size_t size = pgmText(grid).size();
    const auto write = [&] {
        std::FILE* file = std::fopen("writer.pgm", "w");
        const bool written = file && writePgm(grid, file);
        if (file)
            std::fclose(file);
        return written;
    };
    for (auto _ : state) {
        if (!write()) {
            state.SkipWithError("the grid could not be written");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(write); });
}
BENCHMARK(pgmWriterOneGrid)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// Its anchor: the same bytes, opened, written by one fwrite and closed.
void fwriteOneGridBytes(benchmark::State& state) {
    const WorkingFolder here(workspace().folder);
    const std::string text = pgmText(layerLikeGrid());
    for (auto _ : state) {
        std::FILE* file = std::fopen("anchor.pgm", "w");
        const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        if (file)
            std::fclose(file);
        if (!written) {
            state.SkipWithError("the bytes could not be written");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(fwriteOneGridBytes)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// 1000 selected-points requests for one projector through the test-pattern draw manager (its
// own thread, bursts collapsed to the newest state), beside 1000 direct calls of the fake
// device's setPointTestPattern. The counter "deviceCalls" is what reached the device per 1000.

namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "PlyraMainBench";
    static char* argv[] = {name, nullptr};
    // The canvas benchmarks build graphics items, which need the GUI side, without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application lives as long as the process: destroyed among the exit's static
    // destructors, after statics that Qt made while it lived, it crashed every run that made it.
    if (!QCoreApplication::instance()) {
        static QApplication* const application = new QApplication(argc, argv);
        (void)application;
    }
}

PlatformTesting::FakeDevice::Config patternDevice(const std::shared_ptr<PlatformTesting::FakeCallLog>& log) {
    PlatformTesting::FakeDevice::Config config;
    config.uid = L"BENCH-1";
    config.name = L"Bench";
    config.log = log;
    config.with({PlatformTesting::FakeInterface::Status, PlatformTesting::FakeInterface::TestPattern});
    return config;
}

constexpr int kRequests = 1000;

}  // namespace

static void drawManagerSelectedPoints(benchmark::State& state) {
    ensureApplication();
    auto log = std::make_shared<PlatformTesting::FakeCallLog>();
    PlatformTesting::FakeDeviceManager manager;
    manager.install();
    manager.scriptCreate(L"<device UID=\"BENCH-1\"/>",
                         std::make_unique<PlatformTesting::FakeDevice>(patternDevice(log)));
    Device* device = manager.createDevice(L"<device UID=\"BENCH-1\"/>", true, L"");
    long long deviceCalls = 0;
    {
        PlyraModel model;
        model.addProjector(new PlyraProjector(device, &manager));
        const PlyraProjectorUID uid(L"BENCH-1");
        TestPatternDrawManager& draw = *model.getTestPatternManager();
        draw.queueUpdateEnabledEvent(uid, true);
        draw.flushEventQueue();
        int round = 0;
        for (auto _ : state) {
            state.PauseTiming();
            log->clear();
            ++round;
            state.ResumeTiming();
            for (int i = 0; i < kRequests; ++i)
                draw.queueUpdateSelectedPointsEvent(uid, {{i, round}, {round, i}}, false);
            draw.flushEventQueue();
            deviceCalls += log->count(L"TestPatternInterface", L"setPointTestPattern");
        }
    }
    state.counters["deviceCalls"] = benchmark::Counter(double(deviceCalls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(drawManagerSelectedPoints)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void directSetPointTestPattern(benchmark::State& state) {
    auto log = std::make_shared<PlatformTesting::FakeCallLog>();
    PlatformTesting::FakeDevice device(patternDevice(log));
    auto* pattern = dynamic_cast<TestPatternInterface*>(device.getInterface(TestPatternInterface::interfaceTypeName));
    long long deviceCalls = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        log->clear();
        ++round;
        state.ResumeTiming();
        for (int i = 0; i < kRequests; ++i)
            pattern->setPointTestPattern({{i, round}, {round, i}});
        deviceCalls += log->count(L"TestPatternInterface", L"setPointTestPattern");
    }
    state.counters["deviceCalls"] = benchmark::Counter(double(deviceCalls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(directSetPointTestPattern)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A warp send to 16 fake projectors whose saves take 200 ms each, through the application
// model's send job (at most four devices at a time), beside the same 16 saves one after the
// other. The counter "peakDeviceCalls" is the most saves that ran at once.

namespace {

constexpr int kSendProjectors = 16;
constexpr std::chrono::milliseconds kSaveLatency{200};

// Counts the saves running at once while each sleeps out its latency.
struct SaveConcurrency {
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    void sleep(std::chrono::milliseconds duration) {
        const int now = ++running;
        for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(duration);
        --running;
    }
};

// The bench's projectors: 16 devices of a small raster whose saveWarp sleeps 200 ms.
struct SendStage {
    explicit SendStage(SaveConcurrency& concurrency) {
        ensureApplication();
        manager.install();
        for (int i = 0; i < kSendProjectors; ++i) {
            PlatformTesting::FakeDevice::Config config;
            config.uid = L"SEND-" + std::to_wstring(i);
            config.name = config.uid;
            config.mac = config.uid;
            config.log = log;
            config.nativeResolution = {64, 40};
            config.with({PlatformTesting::FakeInterface::Warp, PlatformTesting::FakeInterface::Status});
            const std::wstring description = L"<device UID=\"" + config.uid + L"\"/>";
            manager.scriptCreate(description, std::make_unique<PlatformTesting::FakeDevice>(config));
            auto& device = dynamic_cast<PlatformTesting::FakeDevice&>(*manager.createDevice(description, true, L""));
            device.script(L"WarpInterface", L"saveWarp")
                .latency(kSaveLatency)
                .sleepWith([&concurrency](std::chrono::milliseconds d) { concurrency.sleep(d); });
            devices.push_back(&device);
        }
    }
    std::shared_ptr<PlatformTesting::FakeCallLog> log = std::make_shared<PlatformTesting::FakeCallLog>();
    PlatformTesting::FakeDeviceManager manager;
    std::vector<Device*> devices;
};

const PlyraControl::MemoryLocation kBenchLocation(3, 4, 5, L"Bench");

}  // namespace

static void sendWarpToSixteenProjectors(benchmark::State& state) {
    SaveConcurrency concurrency;
    SendStage stage(concurrency);
    PlyraModel model;
    for (Device* device : stage.devices)
        model.addProjector(new PlyraProjector(device, &stage.manager));
    model.document->getConfiguration()->setMemoryLocation(kBenchLocation);
    for (PlyraProjector* projector : model.getProjectorList())
        model.getProjectorSelection()->changeSelectedProjector(projector->getUID(), true);
    QObject::connect(&model, &PlyraModel::promptUserPowerOnProjectorsIfNeeded, &model,
                     [](std::set<PlyraProjector*>, PlyraModel::UserResponseCallbacks answer) { answer.onContinue(); });
    for (auto _ : state) {
        QEventLoop completion;
        QObject::connect(&model, &PlyraModel::sendToProjectorsComplete, &completion, &QEventLoop::quit);
        model.sendToSelectedProjectors(1);
        if (!model.isSending()) {
            state.SkipWithError("the send did not start");
            break;
        }
        completion.exec();
    }
    state.counters["peakDeviceCalls"] = double(concurrency.peak.load());
    state.counters["saves"] =
        benchmark::Counter(double(stage.log->count(L"WarpInterface", L"saveWarp")), benchmark::Counter::kAvgIterations);
}
BENCHMARK(sendWarpToSixteenProjectors)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

static void sixteenSequentialSaves(benchmark::State& state) {
    SaveConcurrency concurrency;
    SendStage stage(concurrency);
    std::vector<std::unique_ptr<PlyraProjector>> projectors;
    std::vector<std::unique_ptr<PlyraControl::Set>> sets;
    for (Device* device : stage.devices) {
        projectors.push_back(std::make_unique<PlyraProjector>(device, &stage.manager));
        sets.push_back(std::make_unique<PlyraControl::Set>(
            projectors.back()->getUID(), projectors.back()->getScreenDimensions(), L"Bench", Point<int, 2>{3, 3}));
    }
    for (auto _ : state)
        for (size_t i = 0; i < projectors.size(); ++i)
            projectors[i]->saveWarp(kBenchLocation, *sets[i], false);
    state.counters["peakDeviceCalls"] = double(concurrency.peak.load());
}
BENCHMARK(sixteenSequentialSaves)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One refresh tick of the projector control dialog's updater on the UI thread over 64 power
// models whose fake projectors answer after 50 ms, reads running on the pool meanwhile, beside
// 64 direct updateUI calls. Every model has new data at each tick; the counter "skipped" is the
// models per tick whose read held them back to the next tick.

namespace {

struct PolledProjectors {
    PolledProjectors() : log(std::make_shared<PlatformTesting::FakeCallLog>()), updater(4000) {
        for (int i = 0; i < kModels; ++i) {
            PlatformTesting::FakeDevice::Config config;
            config.uid = L"POLL-" + std::to_wstring(i);
            config.log = log;
            config.with({PlatformTesting::FakeInterface::Control});
            devices.push_back(std::make_unique<PlatformTesting::FakeDevice>(config));
            devices.back()->script(L"ControlInterface", L"getPower").latency(std::chrono::milliseconds(50)).returns(1);
            auto* control =
                dynamic_cast<ControlInterface*>(devices.back()->getInterface(ControlInterface::interfaceTypeName));
            models.push_back(std::make_shared<PowerButtonModel>(nullptr, nullptr, control));
            updater.addModel(models.back());
        }
    }
    ~PolledProjectors() {
        updater.removeAllModels();
        models.clear();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();  // the models the reads handed back
    }
    /// Starts a read of every model whose last one has ended.
    void syncAll() {
        for (const auto& model : models)
            model->beginSyncWithDevice();
    }

    static constexpr int kModels = 64;
    std::shared_ptr<PlatformTesting::FakeCallLog> log;
    std::vector<std::unique_ptr<PlatformTesting::FakeDevice>> devices;
    std::vector<std::shared_ptr<PowerButtonModel>> models;
    AsyncDeviceModelUpdater updater;
};

}  // namespace

static void updaterRefreshTick(benchmark::State& state) {
    ensureApplication();
    PolledProjectors polled;
    double skipped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        polled.syncAll();
        for (const auto& model : polled.models)
            model->setUpdatePending(true);
        state.ResumeTiming();
        polled.updater.updateUIforAllModels();
        state.PauseTiming();
        for (const auto& model : polled.models)
            skipped += model->isUpdatePending() ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["skipped"] = benchmark::Counter(skipped, benchmark::Counter::kAvgIterations);
}
BENCHMARK(updaterRefreshTick)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void directUpdateUI(benchmark::State& state) {
    ensureApplication();
    PolledProjectors polled;
    QThreadPool::globalInstance()->waitForDone();  // no read holds a model
    for (auto _ : state)
        for (const auto& model : polled.models)
            benchmark::DoNotOptimize(model->updateUI());
}
BENCHMARK(directUpdateUI)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The overlay of a 1920 x 1080 mask whose outline has 40 points (ten a curve, each pulled into
// the raster by its own amount): the mask layer's whole refresh (the outline sampled and
// rasterised at a fifth of the resolution, then sampled and tinted on 1 or all threads, where it
// reports its efficiency beside the share-nothing ceiling), beside Qt filling the same outline,
// sampled the same way, as an antialiased path into a 384 x 216 picture.

namespace {

std::unique_ptr<Mask> fortyPointMask() {
    auto mask = std::make_unique<Mask>(nullptr, Point<int, 2>(1920, 1080), false, Mask::ProjectorMask);
    for (int c = 0; c < 4; ++c) {
        auto curve = std::make_unique<PlyraMasking::MaskCurve>();
        for (int k = 0; k < 10; ++k) {
            const double t = k / 10.0;
            const Point<double, 2> edge = MaskGraphic::getResetHomePosition(c, t, 1920, 1080);
            const Point<double, 2> centre(960, 540);
            const double pull = 0.05 + 0.04 * ((c * 10 + k) % 3);
            curve->addPoint(t, edge + (centre - edge) * pull);
        }
        mask->addCurve(std::move(curve));
    }
    return mask;
}

}  // namespace

static void maskOverlayOfFortyPoints(benchmark::State& state) {
    ensureApplication();
    const PlyraBench::ThreadLimit threads(static_cast<int>(state.range(0)));
    const std::unique_ptr<Mask> mask = fortyPointMask();
    MaskLayer layer(nullptr, mask.get(), ProjectorLayer::Mask, nullptr);
    const auto update = [&] {
        layer.updateImageData();
        benchmark::DoNotOptimize(layer.getPixels().data());
    };
    for (auto _ : state)
        update();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(update); });
    // The share of the picture the mask hides, so that a run shows the outline was drawn.
    const std::vector<std::uint8_t>& pixels = layer.getPixels();
    std::size_t hidden = 0;
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        hidden += pixels[i] == 255;
    state.counters["hiddenShare"] = double(hidden) / double(pixels.size() / 4);
}
BENCHMARK(maskOverlayOfFortyPoints)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMicrosecond)->UseRealTime();

static void qpainterFillOfTheSameOutline(benchmark::State& state) {
    ensureApplication();
    const std::unique_ptr<Mask> mask = fortyPointMask();
    QImage image(384, 216, QImage::Format_ARGB32);
    for (auto _ : state) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.moveTo(mask->eval(0, 0).x, mask->eval(0, 0).y);
        for (int c = 0; c < 4; ++c)
            for (int j = 1; j <= 100; ++j) {
                const Point<double, 2> p = mask->eval(c, j / 100.0);
                path.lineTo(p.x, p.y);
            }
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.scale(0.2, 0.2);
        painter.fillPath(path, QColor(111, 154, 211));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(qpainterFillOfTheSameOutline)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Adding 64 projector widgets to the canvas one by one (each addition sizes the cells, numbers
// the widgets and sets the scene rectangle again), beside adding 64 plain rectangles to a scene.
static void canvasAddSixtyFourWidgets(benchmark::State& state) {
    ensureApplication();
    std::vector<std::unique_ptr<PlyraControl::Set>> sets;
    for (int i = 0; i < 64; ++i)
        sets.push_back(std::make_unique<PlyraControl::Set>(PlyraProjectorUID(L"BENCH-" + std::to_wstring(i)),
                                                           Point<int, 2>(1920, 1080), L"Bench", Point<int, 2>(3, 3)));
    CanvasView view;
    view.resize(1000, 720);
    for (auto _ : state) {
        CanvasScene canvas(&view, nullptr);
        view.setScene(&canvas);
        for (auto& set : sets) {
            set->setCanvasPosition(PlyraControl::Set::DEFAULT_CANVAS_POSITION);
            canvas.addProjectorWidget(set.get());
        }
        benchmark::DoNotOptimize(canvas.sceneRect());
        view.setScene(nullptr);
    }
}
BENCHMARK(canvasAddSixtyFourWidgets)->Unit(benchmark::kMillisecond)->UseRealTime();

static void sceneAddSixtyFourRectangles(benchmark::State& state) {
    ensureApplication();
    for (auto _ : state) {
        QGraphicsScene scene;
        for (int i = 0; i < 64; ++i)
            scene.addItem(new QGraphicsRectItem(i * 1975.0, 0, 1920, 1080));  // the scene owns it
        benchmark::DoNotOptimize(scene.itemsBoundingRect());
    }
}
BENCHMARK(sceneAddSixtyFourRectangles)->Unit(benchmark::kMillisecond)->UseRealTime();

// A drag step of an edge-blend point on a canvas of eight projectors of the stage example's size
// (1920 x 1200, manual blend: the stage's left and right projectors at the ends, six of its
// centre projector, with an edge blend on either side, between them) with the blend layers
// shown: from the point's move through the recalculation and the eight renders on their own
// threads to the last picture handed to the view, with the view's paints. Beside it the same reads
// without the tint: the eight blend images, each under the locks the renderer takes, read at the
// pictures' pixels a row at a time in parallel rows. The counter "pictures" is the pictures the
// layers received per step. The eight renders run on threads of their own whatever the limit,
// so the drag step on one thread of oneTBB is no one-thread time and it reports no efficiency;
// the reads on all threads report theirs beside the share-nothing ceiling.

namespace {

constexpr int kDragProjectors = 8;
constexpr int kPictureReduction = 10;  // the blend layer's picture: a tenth of the blend each way

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/// The stage example with five more copies of its centre projector (UIDs and names of their own)
/// in the cells between the centre and the right projector.
std::string eightProjectorStage() {
    std::string text = readFile(fs::path(PLYRA_EXAMPLES_DIR) / "three-projector-stage.plyrax");
    const std::string centre = "OFP-00:00:00:00:01:02";
    const std::size_t device = text.find("<device UID=\"" + centre);
    const std::size_t setBegin = text.find("<Set ProjectorUID=\"" + centre);
    if (device == std::string::npos || setBegin == std::string::npos)
        return {};
    const std::size_t projectorBegin = text.rfind("<Projector ", device);
    const std::size_t projectorEnd = text.find("</Projector>", device) + std::string("</Projector>").size();
    const std::size_t setEnd = text.find("</Set>", setBegin) + std::string("</Set>").size();
    const std::string projector = text.substr(projectorBegin, projectorEnd - projectorBegin);
    const std::string set = text.substr(setBegin, setEnd - setBegin);
    std::string projectors, sets;
    for (int i = 1; i <= kDragProjectors - 3; ++i) {
        const auto copy = [&](const std::string& element) {
            return replaceAll(replaceAll(element, centre, "OFP-00:00:00:00:01:1" + std::to_string(i)), "Stage centre",
                              "Stage centre " + std::to_string(i));
        };
        projectors += "\r\n    " + copy(projector);
        sets +=
            "\r\n        " + replaceAll(copy(set), "CanvasPosX=\"1\"", "CanvasPosX=\"" + std::to_string(i + 1) + "\"");
    }
    // The later insertion first, so that the earlier place stays where it was.
    text.insert(setEnd, sets);
    text.insert(projectorEnd, projectors);
    return replaceAll(text, "Name=\"Stage right\" CanvasPosX=\"2\"",
                      "Name=\"Stage right\" CanvasPosX=\"" + std::to_string(kDragProjectors - 1) + "\"");
}

/// Counts the paint events of the object it filters.
class PaintCounter : public QObject {
public:
    long long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

/// The eight-projector stage open in an application model, on a shown canvas with the blend
/// layer enabled and the blend state manager running; every picture the layers receive is
/// counted.
class DragStage {
public:
    DragStage() {
        m_folder = fs::temp_directory_path() / ("plyra-main-bench-drag-" + std::to_string(getpid()));
        fs::create_directories(m_folder);
        const fs::path document = m_folder / "eight-projector-stage.plyrax";
        std::ofstream(document, std::ios::binary) << eightProjectorStage();
        m_model.clear();
        m_model.document = PlyraManager::load(document.wstring(), 0);
        if (!m_model.document || m_model.document->getConfiguration()->getBlendMode() != BlendModeManual)
            return;
        m_view.resize(1600, 320);
        m_canvas = std::make_unique<CanvasScene>(&m_view, &m_model);
        m_view.setScene(m_canvas.get());
        for (const auto& entry : m_model.document->getConfiguration()->getSets())
            m_canvas->addProjectorWidget(entry.second.get());
        m_canvas->setEnabledLayer(ProjectorLayer::Blend);
        m_view.show();
        m_view.fitInView(m_canvas->sceneRect(), Qt::KeepAspectRatio);
        m_view.viewport()->installEventFilter(&m_paintCounter);
        for (ProjectorWidget* widget : m_canvas->getProjectorWidgets()) {
            auto* layer = dynamic_cast<BlendLayer*>(widget->getLayer(ProjectorLayer::Blend));
            if (!layer)
                return;
            // Queued after the layer's own receiver, so it counts a picture the layer has taken.
            QObject::connect(layer->getRenderer(), &BlendRenderer::imageDataReady, &m_counter, [this] {
                ++m_pictures;
                if (m_waiting && m_pictures >= m_wanted)
                    m_waiting->quit();
            });
            m_layers.push_back(layer);
            if (*widget->getUID() == PlyraProjectorUID(L"OFP-00:00:00:00:01:02") &&
                !layer->getEdgeBlendGraphics().empty())
                m_editor = layer->getEdgeBlendGraphics().front();
        }
        int edgeBlends = 0;
        for (const BlendLayer* layer : m_layers)
            edgeBlends += static_cast<int>(layer->getEdgeBlendGraphics().size());
        // Two edge blends on each projector but the two at the ends.
        if (m_layers.size() != kDragProjectors || edgeBlends != 2 * kDragProjectors - 2 || !m_editor ||
            m_editor->curveUIDs(1).size() < 3)
            return;
        m_point = m_editor->curveUIDs(1)[1];  // the white curve's middle point
        // Every start calculates once: its pictures are the first.
        m_model.getBlendStateManager()->start();
        m_ready = waitForPictures(kDragProjectors);
    }
    ~DragStage() {
        m_model.getBlendStateManager()->stop();
        QCoreApplication::processEvents();  // pictures announced meanwhile
        m_view.setScene(nullptr);
        m_canvas.reset();
        m_model.clear();
        m_model.document.reset();
        fs::remove_all(m_folder);
    }
    DragStage(const DragStage&) = delete;
    DragStage& operator=(const DragStage&) = delete;

    bool ready() const { return m_ready; }
    /// One step: the point moves by `dx` (as the drag's undo command moves it) and every layer
    /// receives its new picture, the view painting them as they come, as it does on screen; a
    /// paint still pending for the last one is made. False when the pictures do not come.
    bool step(double dx) {
        m_editor->moveControlPoints({{m_point, Point<double, 2>(dx, 0.0)}});
        if (!waitForPictures(kDragProjectors))
            return false;
        // The scene's sweep of its changed items, then the view's paint that it asks for.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return true;
    }
    long long pictures() const { return m_pictures; }
    long long paints() const { return m_paintCounter.paints; }
    PlyraControl::Configuration& configuration() { return *m_model.document->getConfiguration(); }

private:
    bool waitForPictures(int count) {
        m_wanted = m_pictures + count;
        if (m_pictures >= m_wanted)
            return true;
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        m_waiting = &loop;
        loop.exec();
        m_waiting = nullptr;
        return m_pictures >= m_wanted;
    }

    struct Application {
        Application() { ensureApplication(); }
    } m_application;  // before every widget
    fs::path m_folder;
    PlyraModel m_model;
    CanvasView m_view;
    std::unique_ptr<CanvasScene> m_canvas;
    std::vector<BlendLayer*> m_layers;  // owned by the widgets
    EdgeBlendGraphic* m_editor = nullptr;
    std::wstring m_point;
    QObject m_counter;            // the UI thread's receiver of the renderers' announcements
    PaintCounter m_paintCounter;  // of the view's viewport
    QEventLoop* m_waiting = nullptr;
    long long m_pictures = 0;
    long long m_wanted = 0;
    bool m_ready = false;
};

}  // namespace

static void canvasDragStepEightProjectors(benchmark::State& state) {
    const PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    DragStage stage;
    if (!stage.ready()) {
        state.SkipWithError("the eight-projector stage does not render");
        return;
    }
    const long long before = stage.pictures();
    const long long paintsBefore = stage.paints();
    double dx = 4.0;
    for (auto _ : state) {
        if (!stage.step(dx)) {
            state.SkipWithError("the pictures did not come");
            break;
        }
        dx = -dx;  // back and forth, every step as far as the one before
    }
    state.counters["pictures"] =
        benchmark::Counter(static_cast<double>(stage.pictures() - before), benchmark::Counter::kAvgIterations);
    state.counters["paints"] =
        benchmark::Counter(static_cast<double>(stage.paints() - paintsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(canvasDragStepEightProjectors)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void dragStepReadsWithoutTint(benchmark::State& state) {
    const PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    DragStage stage;
    if (!stage.ready()) {
        state.SkipWithError("the eight-projector stage does not render");
        return;
    }
    std::vector<const Blend*> blends;
    for (const auto& entry : stage.configuration().getSets())
        blends.push_back(entry.second->getBlend());
    std::vector<float> weights;
    const auto read = [&] {
        for (const Blend* blend : blends) {
            const Point<int, 2> resolution = blend->getResolution();
            const int width = resolution[0] / kPictureReduction;
            const int height = resolution[1] / kPictureReduction;
            const double sx = static_cast<double>(resolution[0]) / width;
            const double sy = static_cast<double>(resolution[1]) / height;
            std::vector<float> columns(static_cast<std::size_t>(width));
            for (int x = 0; x < width; ++x)
                columns[static_cast<std::size_t>(x)] = static_cast<float>(static_cast<float>(x) * sx);
            weights.assign(static_cast<std::size_t>(width) * height, 0.0f);
            const BlendLockScope blendLock(blend);
            const CriticalSectionLock::Scope setLock(blend->getSet()->getLock());
            const std::unique_ptr<GrayscaleImage> image = blend->getBlendImageAdapter(true);
            Common::parallelFor(0, height, [&](int y) {
                PlyraControl::readLatticeRow(*image, columns.data(), static_cast<float>(static_cast<float>(y) * sy),
                                             width, &weights[static_cast<std::size_t>(y) * width]);
            });
            benchmark::DoNotOptimize(weights.data());
            benchmark::ClobberMemory();
        }
    };
    for (auto _ : state)
        read();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(read); });
}
BENCHMARK(dragStepReadsWithoutTint)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// The warp editor's hit tests at 10,000 pointer positions over the raster (1920 x 1080 and 20
// pixels around it, the same positions each run): the point test over a 65 x 65 mesh warp
// (4225 points) and the curve test over its 130 curves of 100 segments, both over a 99 x 15
// radial-basis warp (1485 points, 114 curves), beside QGraphicsScene::items(QPointF) over 4225
// items of 14 x 14 at the mesh's points (the scene's BSP index). The counter "hits" is the
// positions per 10,000 that found something.

namespace {

const std::vector<QPointF>& pointerPositions() {
    static const std::vector<QPointF> positions = [] {
        std::mt19937 generator(81);
        std::uniform_real_distribution<double> x(-20.0, 1940.0), y(-20.0, 1100.0);
        std::vector<QPointF> made;
        for (int i = 0; i < 10000; ++i)
            made.emplace_back(x(generator), y(generator));
        return made;
    }();
    return positions;
}

enum class BenchWarp { Mesh65x65, Radial99x15 };

std::unique_ptr<ForwardMap> benchWarp(BenchWarp kind) {
    const Point<int, 2> resolution(1920, 1080);
    if (kind == BenchWarp::Mesh65x65)
        return std::make_unique<ForwardMapMesh>(65, 65, resolution);
    return std::make_unique<ForwardMapRBF>(resolution, 15, 99);
}

}  // namespace

static void warpControlPointWithMouse(benchmark::State& state, BenchWarp kind) {
    ensureApplication();
    const std::unique_ptr<ForwardMap> warp = benchWarp(kind);
    const WarpGraphic editor(warp.get(), nullptr, nullptr, nullptr);
    double hits = 0;
    for (auto _ : state)
        for (const QPointF& position : pointerPositions())
            hits += editor.controlPointWithMouse(position) != nullptr;
    state.counters["points"] = editor.getNumCtrlPoints();
    state.counters["hits"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(warpControlPointWithMouse, mesh65x65, BenchWarp::Mesh65x65)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warpControlPointWithMouse, radial99x15, BenchWarp::Radial99x15)->Unit(benchmark::kMillisecond);

static void warpCurveWithMouse(benchmark::State& state, BenchWarp kind) {
    ensureApplication();
    const std::unique_ptr<ForwardMap> warp = benchWarp(kind);
    const WarpGraphic editor(warp.get(), nullptr, nullptr, nullptr);
    double hits = 0;
    for (auto _ : state)
        for (const QPointF& position : pointerPositions())
            hits += editor.curveWithMouse(position) >= 0;
    state.counters["curves"] = double(editor.getCurves().size());
    state.counters["hits"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(warpCurveWithMouse, mesh65x65, BenchWarp::Mesh65x65)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warpCurveWithMouse, radial99x15, BenchWarp::Radial99x15)->Unit(benchmark::kMillisecond);

static void sceneItemsAtPointOverMeshPoints(benchmark::State& state) {
    ensureApplication();
    QGraphicsScene scene;
    for (int row = 0; row < 65; ++row)
        for (int col = 0; col < 65; ++col) {
            const QPointF centre(1920.0 * col / 64, 1080.0 * row / 64);
            scene.addRect(centre.x() - 7, centre.y() - 7, 14, 14, QPen(Qt::NoPen));  // the scene owns it
        }
    // The index is built from a queued call once the items are in, as a shown scene has it.
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(scene.items(QPointF(0, 0)));
    double hits = 0;
    for (auto _ : state)
        for (const QPointF& position : pointerPositions())
            hits += !scene.items(position).isEmpty();
    state.counters["items"] = double(scene.items().size());
    state.counters["hits"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(sceneItemsAtPointOverMeshPoints)->Unit(benchmark::kMillisecond);
// ---- The brightness-uniformity editor ----
// Hover hit tests over a map of 2,000 points in 40 polylines of 50 on a 1920 x 1080 raster: the
// grid's hover (nearest point, nearest polyline) and the segment test of a press, at 10,000
// places, beside a brute-force scan of the same points and segments with their positions laid
// out beforehand. Then the wash of a 1920 x 1080 map of 200 points, beside tinting the same grey
// picture with Qt (an 8-bit picture with a colour table of the 256 tints, converted to ARGB32;
// Qt 5's Format_Grayscale8 carries no colour table, so Format_Indexed8 is the one that does).
// The hit tests run on the UI thread alone (one thread); the wash's rows run in parallel.

namespace {

constexpr int kBUPoints = 2000;
constexpr int kBUPolylines = 40;
constexpr int kBUPlaces = 10000;

std::unique_ptr<BrightnessUniformity> hitTestMap() {
    auto map = std::make_unique<BrightnessUniformity>(Point<int, 2>(1920, 1080));
    std::vector<std::wstring> uids;
    for (auto it = map->pointBegin(); it != map->pointEnd(); ++it)
        uids.push_back(it->second.uid);
    for (const auto& uid : uids)
        map->deletePoint(uid);
    std::mt19937 random(84);
    std::uniform_real_distribution<float> x(0.0f, 1920.0f), y(0.0f, 1080.0f);
    const int perLine = kBUPoints / kBUPolylines;
    for (int line = 0; line < kBUPolylines; ++line) {
        std::vector<int> indexes;
        for (int i = 0; i < perLine; ++i)
            indexes.push_back(map->addIsolatedPoint({x(random), y(random)}, 1.0f, L""));
        map->createNewPolylineFromExistingPoints(indexes);
    }
    map->setBUBoundaryMode(true);
    return map;
}

std::vector<Point<float, 2>> hitTestPlaces() {
    std::mt19937 random(48);
    std::uniform_real_distribution<float> x(0.0f, 1920.0f), y(0.0f, 1080.0f);
    std::vector<Point<float, 2>> places;
    for (int i = 0; i < kBUPlaces; ++i)
        places.push_back({x(random), y(random)});
    return places;
}

void buHoverHitTests(benchmark::State& state) {
    ensureApplication();
    const auto map = hitTestMap();
    const auto places = hitTestPlaces();
    QGraphicsScene scene;
    auto* layer = new BULayer(nullptr, map.get(), nullptr);  // the scene owns it
    scene.addItem(layer);
    BrightnessGrid* grid = layer->getGrid();
    long long segments = 0;
    for (auto _ : state) {
        for (const Point<float, 2>& place : places) {
            QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverMove);
            hover.setPos(QPointF(place.x, place.y));
            hover.setScenePos(QPointF(place.x, place.y));
            scene.sendEvent(grid, &hover);
            double distance = 0.0;
            if (grid->hoveredPolyline() != -1)
                segments += map->findClosestBUSegment(grid->hoveredPolyline(), place, distance).first != -1;
        }
        benchmark::DoNotOptimize(segments);
    }
    state.counters["segmentHits"] = double(segments) / double(state.iterations());
}
BENCHMARK(buHoverHitTests)->Unit(benchmark::kMillisecond)->UseRealTime();

void bruteForceHitTests(benchmark::State& state) {
    const auto map = hitTestMap();
    const auto places = hitTestPlaces();
    struct Segment {
        int polyline;
        Point<float, 2> a, b;
    };
    std::vector<Point<float, 2>> points;
    for (auto it = map->pointBegin(); it != map->pointEnd(); ++it)
        points.push_back(it->second.position);
    std::vector<Segment> segments;
    for (auto line = map->polylineBegin(); line != map->polylineEnd(); ++line)
        for (auto it = line->second.segmentBegin(); it != line->second.segmentEnd(); ++it)
            segments.push_back({line->first, map->getBUPoint(map->getBUPointIdx((*it).first))->position,
                                map->getBUPoint(map->getBUPointIdx((*it).second))->position});
    const auto squaredToSegment = [](Point<float, 2> p, Point<float, 2> a, Point<float, 2> b) {
        const Point<float, 2> d = b - a;
        const float length = d.dot(d);
        const float t = length == 0.0f ? 0.0f : std::clamp((p - a).dot(d) / length, 0.0f, 1.0f);
        const Point<float, 2> e = p - (a + d * t);
        return e.dot(e);
    };
    long long hits = 0;
    for (auto _ : state) {
        for (const Point<float, 2>& place : places) {
            float nearestPoint = std::numeric_limits<float>::max();
            for (const Point<float, 2>& point : points)
                nearestPoint = std::min(nearestPoint, (point - place).dot(point - place));
            float nearestLine = std::numeric_limits<float>::max();
            int line = -1;
            for (const Segment& segment : segments)
                if (const float squared = squaredToSegment(place, segment.a, segment.b); squared < nearestLine) {
                    nearestLine = squared;
                    line = segment.polyline;
                }
            float nearestSegment = std::numeric_limits<float>::max();
            for (const Segment& segment : segments)
                if (segment.polyline == line)
                    nearestSegment = std::min(nearestSegment, squaredToSegment(place, segment.a, segment.b));
            hits += (nearestPoint <= 64.0f) + (nearestLine <= 16.0f) + (nearestSegment <= 16.0f);
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(bruteForceHitTests)->Unit(benchmark::kMillisecond)->UseRealTime();

std::unique_ptr<BrightnessUniformity> washMap() {
    auto map = std::make_unique<BrightnessUniformity>(Point<int, 2>(1920, 1080));
    std::mt19937 random(200);
    std::uniform_real_distribution<float> x(0.0f, 1920.0f), y(0.0f, 1080.0f), value(0.3f, 1.2f);
    while (map->getNumPoints() < 200)
        map->addIsolatedPoint({x(random), y(random)}, value(random), L"");
    return map;
}

void buUpdateImageData(benchmark::State& state) {
    ensureApplication();
    const auto map = washMap();
    BULayer layer(nullptr, map.get(), nullptr);
    const PlyraBench::ThreadLimit threads(static_cast<int>(state.range(0)));
    const auto update = [&] {
        layer.updateImageData();
        benchmark::DoNotOptimize(layer.getImageData().data());
        benchmark::ClobberMemory();
    };
    for (auto _ : state)
        update();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(update); });
}
BENCHMARK(buUpdateImageData)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

void qtTintOfTheSameGreyPicture(benchmark::State& state) {
    const auto map = washMap();
    const int width = 384, height = 216;
    const std::unique_ptr<GrayscaleImage> grey = map->getImage(width, height);
    QImage indexed(width, height, QImage::Format_Indexed8);
    QVector<QRgb> tints(256);
    for (int i = 0; i < 256; ++i) {
        std::uint8_t pixel[4];
        BlendRenderer::tintPixel(float(i) / 255.0f, pixel);
        tints[i] = qRgba(pixel[2], pixel[1], pixel[0], pixel[3]);
    }
    indexed.setColorTable(tints);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            indexed.scanLine(row)[column] = std::uint8_t(
                std::clamp(grey->getValue(float(column + 0.5), float(row + 0.5)), 0.0f, 1.0f) * 255.0f + 0.5f);
    for (auto _ : state) {
        QImage tinted = indexed.convertToFormat(QImage::Format_ARGB32);
        benchmark::DoNotOptimize(tinted.constBits());
    }
}
BENCHMARK(qtTintOfTheSameGreyPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// 2,000 evaluation segments of random ends over the source, both kinds.
WarpLineSegmentList benchSegments() {
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> x(0.0, 1920.0), y(0.0, 1080.0);
    WarpLineSegmentList segments;
    for (int i = 0; i < 2000; ++i)
        segments.push_back({x(generator), y(generator), x(generator), y(generator), 1 + i % 2});
    return segments;
}

}  // namespace

static void warpEditorPaint(benchmark::State& state) {
    ensureApplication();
    const std::unique_ptr<ForwardMap> warp = benchWarp(BenchWarp::Mesh65x65);
    WarpGraphic editor(warp.get(), nullptr, nullptr, nullptr);
    editor.updateLineSegments(benchSegments());
    QImage image(1920, 1080, QImage::Format_ARGB32);
    const QStyleOptionGraphicsItem option;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        editor.paint(&painter, &option, nullptr);
    }
    state.counters["points"] = editor.getNumCtrlPoints();
    state.counters["curves"] = double(editor.getCurves().size());
}
BENCHMARK(warpEditorPaint)->Unit(benchmark::kMillisecond);

// The same hint lines, curves and segments, mapped once, drawn as plain polylines.
static void warpEditorLinesAsPolylines(benchmark::State& state) {
    ensureApplication();
    const std::unique_ptr<ForwardMap> warp = benchWarp(BenchWarp::Mesh65x65);
    const WarpGraphic editor(warp.get(), nullptr, nullptr, nullptr);
    std::vector<std::vector<QPointF>> lines = editor.getHintGridLines();
    for (const auto& polyline : editor.getCurvePolylines())
        lines.push_back(polyline);
    for (const WarpLineSegment& segment : benchSegments()) {
        const Point<double, 2> a = warp->map(float(segment.x1), float(segment.y1));
        const Point<double, 2> b = warp->map(float(segment.x2), float(segment.y2));
        lines.push_back({QPointF(a.x, a.y), QPointF(b.x, b.y)});
    }
    QImage image(1920, 1080, QImage::Format_ARGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Qt::black, 1.0));
        for (const auto& polyline : lines)
            painter.drawPolyline(polyline.data(), int(polyline.size()));
    }
    state.counters["polylines"] = double(lines.size());
}
BENCHMARK(warpEditorLinesAsPolylines)->Unit(benchmark::kMillisecond);

// Opening a document of sixteen projectors of a fake type as the window does (the load, each
// projector's device built in a temporary device manager from its stored description, the
// firmware check), beside the document's load alone.

namespace {

// The document file, written once and removed at exit; its projectors are of the fake type
// "BenchQ6M".
struct BenchDocument {
    fs::path file;
    ~BenchDocument() {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
};

const std::wstring& sixteenProjectorDocument() {
    static BenchDocument document;
    static const std::wstring path = [] {
        PlatformTesting::FakeDeviceType& type = PlatformTesting::FakeDeviceType::named(L"BenchQ6M");
        PlatformTesting::FakeDevice::Config defaults;
        defaults.with({PlatformTesting::FakeInterface::Warp, PlatformTesting::FakeInterface::Status,
                       PlatformTesting::FakeInterface::TestPattern});
        type.setDeviceDefaults(defaults);
        std::string projectors;
        std::string sets;
        for (int i = 1; i <= 16; ++i) {
            const std::string uid = "BenchQ6M-" + std::to_string(i);
            projectors +=
                "<Projector Width=\"1920\" Height=\"1200\" PortraitMode=\"0\"><device type=\"BenchQ6M\" "
                "name=\"n\" UID=\"" +
                uid + "\" version=\"1.0\"><id>1</id></device></Projector>";
            sets += Common::wideToUtf8(
                PlyraControl::Set(PlyraProjectorUID(Common::utf8ToWide(uid)), {1920, 1200}, L"S", {3, 3}).toXml());
        }
        const fs::path file = fs::temp_directory_path() / ("plyra-bench-open-" + std::to_string(getpid()) + ".plyrax");
        std::ofstream(file, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PlyraConfiguration version=\"2.10\">" << projectors
            << "<Configuration Name=\"a\" WarpLocation=\"1\" BlendLocation=\"1\">" << sets
            << "</Configuration></PlyraConfiguration>";
        document.file = file;
        return file.wstring();
    }();
    return path;
}

}  // namespace

static void openSixteenProjectorDocument(benchmark::State& state) {
    ensureApplication();
    const QString path = QString::fromStdWString(sixteenProjectorDocument());
    PlatformTesting::FakeDeviceManager global;
    global.install();
    for (auto _ : state) {
        std::unique_ptr<IDeviceManager> temporary = DeviceManager::getTemporaryInstance();
        std::unique_ptr<PlyraManager> document = OpenFileProcessing::openDocument(path, temporary.get(), 3);
        if (!document || document->getNumberOfProjectors() != 16) {
            state.SkipWithError("the document did not open with its sixteen projectors");
            break;
        }
        state.PauseTiming();
        document.reset();  // its projectors give their holds back to the manager they came from
        temporary.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(openSixteenProjectorDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

static void loadSixteenProjectorDocument(benchmark::State& state) {
    const std::wstring& path = sixteenProjectorDocument();
    for (auto _ : state) {
        std::unique_ptr<PlyraManager> document = PlyraManager::load(path, 3);
        benchmark::DoNotOptimize(document.get());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(loadSixteenProjectorDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
