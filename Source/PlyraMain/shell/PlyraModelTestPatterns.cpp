// Alignment test patterns drawn from the application model, and their clearing.

#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraMain/dialogs/TestPatternModels.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/ProjectorWorkers.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "Qt/HVLQtGui/AdvProgressDialog.h"
#include "Qt/HVLQtGui/CursorScopes.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BlendingCanvasResolution.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraControl/channels/ProjectorCentricScreenToChannelMap.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/patterns/AlignmentTestPattern.h"
#include "PlyraControl/patterns/ScreenParameterization.h"
#include "PlyraControl/projector/DeviceInterfaceAccess.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "Common/RunCatch.h"
#include "Common/SanitizerHandoff.h"
#include "Common/Utf.h"
#include "Device/BaseDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Devices/DeviceCasts.h"
#include "Devices/PatternInterfaces.h"
#include <QApplication>
#include <log4cxx/logger.h>
#include <algorithm>
#include <atomic>

namespace D2 = Halvane::DeviceFramework2::Device;
using PlyraControl::interfaceOf;

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraModel");

// This row of the colour list has no fixed colour: getTestPatternColourFromIndex picks green or
// red per projector for it. Every other row goes straight to testPatternColourToQColor.
constexpr int kAlternatingRow = 8;
// The position given to each projector when no planar layout applies, which is the case for warp
// lines and for blend modes outside isPlanarMode.
const PlanarBlendPosition kWholeFrame{0.0, 0.0, 1.0, 1.0};

Point<int, 3> rgbOf(const QColor& colour) {
    return Point<int, 3>{colour.red(), colour.green(), colour.blue()};
}

// Only in these two modes does planarLikePattern read the blend positions and the planar layout;
// in others each projector draws as if it filled the frame alone.
bool isPlanarMode(int mode) {
    return mode == BlendModePlanar || mode == BlendModeAdvancedPlanar;
}

// The grid lines per canvas column or row of a density; 0 for outlines.
int linesPerCell(int density) {
    switch (density) {
    case 1: return 8;
    case 2: return 16;
    case 3: return 32;
    default: return 0;
    }
}

// Whether the device shows a pattern of its own; interfaces it lacks and failures count as no.
bool deviceShowsPattern(Device* device) {
    if (!device)
        return false;
    try {
        // Power is asked first, so a device that reports any state but On is passed over without
        // asking its pattern interfaces. A device that cannot be asked, or gives no result, still
        // goes on to the checks below.
        if (D2::AbstractDevice* abstract = D2::abstractDeviceFromDevice(device);
            abstract && abstract->supports(D2::GetEPowerState())) {
            const auto power = D2::execSync(*abstract, D2::GetEPowerState());
            if (power && power->hasResult() && power->getResult() != D2::On)
                return false;
        }
        // The interfaces are asked in turn and the first yes ends the search. An exception from
        // any of them skips the rest and ends in the no below.
        if (auto* patterns = interfaceOf<TestPatternInterface>(*device);
            patterns && patterns->isInternalTestPatternShowing())
            return true;
        if (auto* user = interfaceOf<UserTestPatternInterface>(*device); user && user->isUserTestPatternDisplayed())
            return true;
        if (auto* blocks = interfaceOf<ProjectorBlockPatternInterface>(*device);
            blocks && blocks->getPatternMode() != 0)
            return true;
    } catch (...) {
        LOG4CXX_WARN(logger,
                     "Asking a device for its pattern failed: " << RunCatch::exceptionText(std::current_exception()));
    }
    // A device that could not be asked ends here too, so an unreachable projector alone does not
    // make checkAndClearTestPatterns question the user.
    return false;
}

// Clears the device's picture layer before the warp; throws on failure.
void runClear(Device* device) {
    // Callers queue the draw manager's clear event only after this returns, so a throw leaves that
    // projector's queued state as it was.
    D2::AbstractDevice* abstract = D2::abstractDeviceFromDevice(device);
    if (!abstract)
        throw std::runtime_error("The device has no command interface");
    D2::execSync(*abstract, D2::Drawing::RunClearTo(D2::Drawing::FillParameters{D2::Drawing::PreWarp}));
}
}  // namespace

/// One projector of a planar or warp-lines pattern.
struct PlyraModel::PlanarItem {
    // An item holds everything one drawing thread needs, gathered before the job starts, so that
    // the job reads nothing from the configuration while it runs.
    PlanarBlendPosition position;
    // The positions of all projectors in the pattern, the same list in each item. It stays empty
    // outside the planar modes, and only the outline drawing uses it.
    std::vector<PlanarBlendPosition> all;
    // Borrowed from the projector, not owned: the device has to outlive the job.
    Device* device = nullptr;
    Point<int, 3> colour{0, 0, 0};
    Point<int, 2> resolution{0, 0};
    // The number of grid lines across and down; 0 by 0 makes sendPlanarTestPatternProc draw
    // outlines instead of a grid.
    Point<int, 2> gridSize{0, 0};
    int fill = 0;
};

/// One projector of a spherical pattern.
struct PlyraModel::SphericalItem {
    Frustum frustum;
    // Filled only when flag is set; otherwise each item carries an empty list.
    std::vector<Frustum> all;
    Device* device = nullptr;
    Point<int, 3> major{0, 0, 0}, medium{0, 0, 0}, minor{0, 0, 0};
    Point<int, 2> pointSize{1, 1};
    bool flag = false;
    int fill = 0;
};

QColor PlyraModel::getTestPatternColourFromIndex(int row, const PlyraControl::Set& set,
                                                 const Point<int, 2>& point) const {
    if (row != kAlternatingRow)
        return testPatternColourToQColor(row);
    const QColor green(0, 255, 0), red(255, 0, 0);
    // A grid size of 0 by 0 means outlines, and these are green for every projector whatever its
    // canvas cell.
    if (point.x == 0 && point.y == 0)
        return green;
    // Colours the canvas like a chessboard, so that projectors side by side or above each other
    // differ: cell (1, 0) has the sum 1 and is red, cell (1, 1) has the sum 2 and is green.
    const Point<int, 2> cell = set.getCanvasPosition();
    return (cell.x + cell.y) % 2 != 0 ? red : green;
}

// The common start of the planar, warp-lines and spherical jobs. The body runs on a pool thread,
// and its outcome travels through m_jobSucceeded, which testPatternCompleted turns into a message.
void PlyraModel::startTestPatternJob(std::function<void()> body) {
    // Both flags are reset before the job starts, because the drawing threads read the first and
    // may clear the second as soon as they run. Resetting them later could wipe out a cancel or a
    // failure of this job.
    m_cancelRequested = false;
    m_jobSucceeded = true;
    setTestPatternRunning(true);
    m_testPatternFuture = startPoolJob([this, body = std::move(body)] {
        try {
            body();
        } catch (...) {
            // Catches what the body throws outside the single drawings, such as a failure while
            // the spherical scheme is worked out. Failures of a single drawing are already handled
            // in drawUnlessCancelled.
            LOG4CXX_ERROR(logger,
                          "Drawing test patterns failed: " << RunCatch::exceptionText(std::current_exception()));
            m_jobSucceeded = false;
        }
        // Has to stay the last step of the job, after all writes to the flags;
        // testPatternCompleted makes the matching acquire before it reads them.
        Common::handOffRelease(&m_testPatternFuture);  // to the completion and the destructor
    });
    // The watcher gets the future only after the job has started. A job that is already finished
    // by then is still reported, since setFuture signals the state the future is in.
    m_testPatternWatcher.setFuture(m_testPatternFuture);
    Q_EMIT ribbonNeedsUpdate();
}

void PlyraModel::alignmentTestPatternPlanar(int density, int colourRow, int fill) {
    planarLikePattern(false, density, colourRow, fill);
}

void PlyraModel::warpLinesTestPattern(int colourRow, int fill) {
    planarLikePattern(true, 0, colourRow, fill);
}

// Gathers one item per projector on the calling thread and then hands them all to a pool job. Warp
// lines share this path but take their grid from each projector's own forward map, so density
// plays no part for them.
void PlyraModel::planarLikePattern(bool warpLines, int density, int colourRow, int fill) {
    if (isSending())
        return;
    const auto configuration = document->getConfiguration();
    const int mode = configuration->getBlendMode();
    // Spherical mode has its own pattern in alignmentTestPatternSpherical; warp lines do not
    // depend on the blend mode and are drawn in any.
    if (!warpLines && mode == BlendModeSpherical)
        return;
    const bool planar = !warpLines && isPlanarMode(mode);
    std::vector<PlanarBlendPosition> all;
    Point<int, 2> gridSize{0, 0};
    if (!warpLines) {
        const Point<int, 2> layout = planar ? configuration->getPlanarLayout() : Point<int, 2>{1, 1};
        // A canvas of n cells with k divisions each needs n * k + 1 lines, the last one closing
        // the far edge. A 2 by 1 layout at density 1 gives 2 * 8 + 1 = 17 by 1 * 8 + 1 = 9 lines.
        // Density 0 leaves the size at 0 by 0, which selects outlines.
        if (const int k = linesPerCell(density))
            gridSize = Point<int, 2>{layout.x * k + 1, layout.y * k + 1};
    }
    std::vector<PlanarItem> items;
    for (PlyraProjector* projector : getProjectorList()) {
        const PlyraControl::Set* set = configuration->getSet(projector->getUID());
        if (!set)
            continue;
        PlanarItem item;
        item.position = planar ? set->getBlend()->getPlanarBlendPosition() : kWholeFrame;
        item.gridSize = warpLines ? set->getForwardMap()->getResolution() : gridSize;
        item.device = projector->getDevice();
        // The grid size has to be set before this line, because the alternating row uses it to
        // tell outlines from a grid.
        item.colour = rgbOf(getTestPatternColourFromIndex(colourRow, *set, item.gridSize));
        item.resolution = set->getResolution();
        item.fill = fill;
        if (planar)
            all.push_back(item.position);
        items.push_back(item);
    }
    // A second pass is needed because the list is complete only once every projector has been
    // visited. Each item gets its own copy, so the drawing threads share no container.
    for (PlanarItem& item : items)
        item.all = all;
    // The items move into the job, which then no longer depends on this call's locals.
    startTestPatternJob([this, items = std::move(items)] { runPlanarPatternJob(items); });
}

// Runs on the pool thread. The spinner signal therefore crosses threads, and Qt queues it for a
// receiver that lives in the GUI thread; testPatternCompleted clears the spinner again.
void PlyraModel::runPlanarPatternJob(std::vector<PlanarItem> items) {
    Q_EMIT spinnerMessage(QStringLiteral("Drawing test patterns"));
    PlyraMainJobs::runOneThreadEach(items, [this](const PlanarItem& item) { sendPlanarTestPatternProc(item); });
}

void PlyraModel::drawUnlessCancelled(const std::function<void()>& draw) {
    // The permit is taken before the cancel flag is read, so a thread that had to wait for its
    // turn still notices a cancel made meanwhile. A drawing that has already begun is not
    // interrupted by the flag.
    PlyraMainJobs::PermitScope permit(m_jobPermits);
    if (m_cancelRequested.load())
        return;
    try {
        draw();
    } catch (...) {
        // The exception stops here, so one projector's failure does not keep the others from
        // drawing. The flag only ever goes from true to false during a job, so it does not matter
        // which thread fails first.
        LOG4CXX_ERROR(logger, "Drawing a test pattern failed: " << RunCatch::exceptionText(std::current_exception()));
        m_jobSucceeded = false;
    }
}

unsigned long PlyraModel::sendPlanarTestPatternProc(const PlanarItem& item) {
    drawUnlessCancelled([&item] {
        // One nonzero side is enough to choose the grid; only 0 by 0 draws outlines, which also
        // need the positions of the other projectors.
        if (item.gridSize.x != 0 || item.gridSize.y != 0)
            AlignmentTestPattern::drawPlanarTestPattern(item.position, item.device, item.colour, item.resolution,
                                                        item.gridSize, item.fill);
        else
            AlignmentTestPattern::drawPlanarOutlines(item.position, item.all, item.device, item.colour, item.resolution,
                                                     item.fill);
    });
    // The result carries no information: failures are reported through m_jobSucceeded.
    return 0;
}

void PlyraModel::alignmentTestPatternSpherical(int pointSize, QColor c1, QColor c2, QColor c3, int fill, bool flag) {
    if (isSending())
        return;
    const auto configuration = document->getConfiguration();
    if (configuration->getBlendMode() != BlendModeSpherical)
        return;
    std::vector<SphericalItem> items;
    std::vector<Frustum> all;
    for (PlyraProjector* projector : getProjectorList()) {
        const PlyraControl::Set* set = configuration->getSet(projector->getUID());
        if (!set)
            continue;
        SphericalItem item;
        item.frustum = set->getBlend()->getSphericalBlendExtents();
        item.device = projector->getDevice();
        // The parameters run from minor to major, so c3 colours the major lines and c1 the minor
        // ones.
        item.major = rgbOf(c3);
        item.medium = rgbOf(c2);
        item.minor = rgbOf(c1);
        item.pointSize = Point<int, 2>{pointSize, pointSize};
        item.flag = flag;
        item.fill = fill;
        // The other projectors' frustums are collected only when flag is set, and the pass below
        // then gives every item the full list.
        if (flag)
            all.push_back(item.frustum);
        items.push_back(item);
    }
    for (SphericalItem& item : items)
        item.all = all;
    startTestPatternJob([this, items = std::move(items)] { runSphericalPatternJob(items); });
}

void PlyraModel::runSphericalPatternJob(std::vector<SphericalItem> items) {
    int scheme = 0;
    // All projectors have to draw with the same scheme, so the highest one that any of them asks
    // for is used for all: schemes 1 and 3 make both projectors draw with 3. This must be finished
    // before the threads start, as each receives the result.
    for (const SphericalItem& item : items)
        scheme = std::max(scheme, AlignmentTestPattern::getSphericalTestPatternScheme(item.frustum, item.device));
    Q_EMIT spinnerMessage(QStringLiteral("Drawing test patterns"));
    PlyraMainJobs::runOneThreadEach(
        items, [this, scheme](const SphericalItem& item) { sendSphericalTestPatternProc(item, scheme); });
}

unsigned long PlyraModel::sendSphericalTestPatternProc(const SphericalItem& item, int scheme) {
    drawUnlessCancelled([&item, scheme] {
        AlignmentTestPattern::drawSphericalTestPattern(scheme, item.frustum, item.all, item.device, item.major,
                                                       item.medium, item.minor, item.pointSize, item.flag, item.fill);
    });
    return 0;
}

void PlyraModel::alignmentTestPatternProjectorCentric(int density, int pointSize, QColor c1, QColor c2, int fill,
                                                      std::set<PlyraProjector*> projectors) {
    alignmentTestPatternPoseBased(true, density, pointSize, c1, c2, fill, projectors);
}

void PlyraModel::alignmentTestPatternCustomPlanar(int density, int pointSize, QColor c1, QColor c2, int fill,
                                                  std::set<PlyraProjector*> projectors) {
    alignmentTestPatternPoseBased(false, density, pointSize, c1, c2, fill, projectors);
}

// The common path of the projector-centric and custom planar patterns. Unlike the jobs above it
// does not go through startTestPatternJob: it returns only when the drawing is over, and
// testPatternCompleted has no part in it.
void PlyraModel::alignmentTestPatternPoseBased(bool projectorCentric, int density, int pointSize, QColor c1, QColor c2,
                                               int fill, const std::set<PlyraProjector*>& projectors) {
    const auto configuration = document->getConfiguration();
    const std::shared_ptr<PlyraScreen::IScreenGeometry> screen = configuration->getScreenGeometryInterface();
    if (!screen)
        return;
    std::vector<AlignmentTestPattern::DevicePose> poses;
    for (PlyraProjector* projector : projectors) {
        const PlyraControl::Set* set = configuration->getSet(projector->getUID());
        if (!set)
            continue;
        const ::Blend& blend = *set->getBlend();
        AlignmentTestPattern::DevicePose pose;
        if (projectorCentric) {
            // Each projector gets a map of its own, built from its projection model, while the
            // screen geometry is shared between them.
            pose.map = std::make_shared<ProjectorCentricScreenToChannelMap>(screen, blend.getPoseBlendProjectionModel(),
                                                                            false);
        } else {
            // A projector without a custom planar map is left out and gets no drawing.
            const auto own = blend.getCustomPlanarScreenToChannelMap();
            if (!own)
                continue;
            // Builds a new map from the same file against the current screen geometry instead of
            // handing out the map the blend holds.
            pose.map = std::make_shared<CustomPlanarScreenToChannelMap>(own->getFilename(), screen);
        }
        pose.device = projector->getDevice();
        poses.push_back(pose);
    }
    // The densities count from 0 here: 0, 1 and anything else give 8, 16 and 32. In linesPerCell
    // the same three values belong to 1, 2 and 3, and 0 means outlines, so the two scales cannot
    // be exchanged.
    const int multiplier = density == 0 ? 8 : (density == 1 ? 16 : 32);
    double width = 1.0, height = 1.0;
    const bool sized =
        projectorCentric
            ? PlyraControl::BlendingCanvasResolution::getCanvasResolutionsProjectorCentric(width, height,
                                                                                           *configuration)
            : PlyraControl::BlendingCanvasResolution::getCanvasResolutionsCustomPlanar(width, height, *configuration);
    if (!sized) {
        LOG4CXX_ERROR(logger,
                      "PlyraControl::Configuration::getCanvasResolution() failed - the test pattern is likely "
                      "to be significantly compromised.");
        // Sets both values again, since the failed call may have written one of them. The pattern
        // is still drawn, on a 1 by 1 canvas.
        width = height = 1.0;
    }
    AlignmentTestPattern::UVList pointsA, pointsB;
    // The projector-centric grid needs a screen with a parameterization. Without one both lists
    // stay empty, and the drawing below still runs with them.
    if (!projectorCentric || PlyraControl::screenHasParameterization(screen.get()))
        AlignmentTestPattern::determineProjectorCentricUVGridPoints(poses, multiplier, Point<double, 2>{width, height},
                                                                    pointSize, pointsA, pointsB);
    // The drawing threads use these values and the point lists by reference, which holds only
    // because the call below waits for all threads.
    const Point<int, 3> lineColour = rgbOf(c1), interiorColour = rgbOf(c2);
    const Point<int, 2> boxSize{pointSize, pointSize};
    // The caller waits here for every projector; each device call is bounded by its communicator.
    PlyraMainJobs::runOneThreadEach(poses, [&](const AlignmentTestPattern::DevicePose& pose) {
        // These permits are the ones the pool jobs use, so both kinds of drawing count against the
        // same limit.
        PlyraMainJobs::PermitScope permit(m_jobPermits);
        try {
            AlignmentTestPattern::drawProjectorCentricTestPattern(pose, lineColour, interiorColour, boxSize, pointsA,
                                                                  pointsB, fill);
        } catch (...) {
            LOG4CXX_ERROR(logger,
                          "Drawing a test pattern failed: " << RunCatch::exceptionText(std::current_exception()));
        }
    });
}

void PlyraModel::testPatternCompleted() {
    // Comes before the read of m_jobSucceeded, so that everything the job wrote is visible here.
    Common::handOffAcquire(&m_testPatternFuture);
    // The running state and the spinner are cleared before the message box opens, as it would
    // otherwise hold them up until the user closes it.
    setTestPatternRunning(false);
    Q_EMIT spinnerClear();
    if (m_jobSucceeded.load()) {
        Q_EMIT statusMessage(QStringLiteral("Test patterns sent"));
    } else {
        showCriticalMessage(QApplication::activeWindow(), PlyraConstants::applicationName(),
                            QStringLiteral("Plyra was unable to draw test patterns.<p> <ul><li>Please check the "
                                           "projectors' connection.</li></ul><p>"),
                            QMessageBox::Close);
        Q_EMIT statusMessage(QStringLiteral("Draw test patterns failed"));
    }
    Q_EMIT ribbonNeedsUpdate();
    Q_EMIT testPatternsDrawn();
}

bool PlyraModel::checkAndClearTestPatterns() {
    return checkAndClearTestPatterns(getProjectorList());
}

// True tells the caller to go on, false that the user cancelled. While something is being sent, or
// with no projectors, nothing is asked and the answer is true.
bool PlyraModel::checkAndClearTestPatterns(std::set<PlyraProjector*> projectors) {
    if (isSending() || projectors.empty())
        return true;
    std::vector<std::pair<PlyraProjectorUID, Device*>> showing;
    {
        // The wait cursor covers only the questions to the devices; its block ends before the
        // message box opens.
        WaitCursor wait;
        for (PlyraProjector* projector : projectors) {
            // Selected points are judged by the state last queued in the draw manager, so the
            // device is asked only when that state shows none.
            const auto state = m_testPatternDrawManager->getLastQueuedDrawState(projector->getUID());
            const bool points = state.showSelectedPointsEnabledState() && state.numSelectedPoints() > 0;
            if (points || deviceShowsPattern(projector->getDevice()))
                showing.emplace_back(projector->getUID(), projector->getDevice());
        }
    }
    if (showing.empty())
        return true;
    const auto answer = showWarningMessage(
        QApplication::activeWindow(), PlyraConstants::applicationName(),
        QStringLiteral("Test patterns and/or selected points are currently displayed. Do you want to remove them?\n"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::No)
        return true;
    // Whatever is neither Yes nor No counts as Cancel, and the patterns stay.
    if (answer != QMessageBox::Yes)
        return false;

    // Shared between this method and the work function, and atomic because the two may run on
    // different threads.
    auto allCleared = std::make_shared<std::atomic<bool>>(true);
    TestPatternDrawManager* drawManager = m_testPatternDrawManager.get();
    BaseUILib::AdvProgressDialog progress(
        QApplication::activeWindow(),
        [showing, drawManager, allCleared] {
            // The projectors are cleared one after another, and a failure is noted without
            // stopping the rest.
            for (const auto& [uid, device] : showing) {
                try {
                    runClear(device);
                    drawManager->queueClearEvent(uid);
                } catch (...) {
                    LOG4CXX_WARN(logger, "Clearing the pattern of "
                                             << Common::wideToUtf8(uid.asString())
                                             << " failed: " << RunCatch::exceptionText(std::current_exception()));
                    *allCleared = false;
                }
            }
        },
        QStringLiteral("Please wait while test pattern(s) are cleared"), Qt::WindowFlags(), 1000);
    progress.exec();
    if (!allCleared->load())
        showCriticalMessage(QApplication::activeWindow(), PlyraConstants::applicationName(),
                            QStringLiteral("Plyra was unable to remove all test patterns.<li>Please check the "
                                           "projectors' connection.</li>"),
                            QMessageBox::Close);
    // Also true when some patterns could not be removed: the user has been told, and the caller
    // goes on.
    return true;
}

// Clears every projector without asking the user or checking what is shown. Failures are logged
// only, and the loop goes on to the next projector.
void PlyraModel::clearAllTestPatterns() {
    if (isSending())
        return;
    WaitCursor wait;
    for (PlyraProjector* projector : getProjectorList()) {
        try {
            runClear(projector->getDevice());
            m_testPatternDrawManager->queueClearEvent(projector->getUID());
        } catch (...) {
            LOG4CXX_WARN(logger, "Clearing the pattern of "
                                     << Common::wideToUtf8(projector->getUID().asString())
                                     << " failed: " << RunCatch::exceptionText(std::current_exception()));
        }
    }
}
