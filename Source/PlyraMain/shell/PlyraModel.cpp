/*
 * Keeps the document of projectors and their sets, and runs the background work around it: a draw
 * manager on its own thread, send and test-pattern jobs watched through futures, a blend worker
 * and warp evaluators created on demand. Adding a projector updates the document under m_mutex,
 * then the configuration, then tells listeners. Blend changes made during a send are held back and
 * announced when it completes. The evaluators and the blend worker depend on the document, so they
 * must end before it is replaced or freed, and the destructor follows that order.
 */
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "PlyraMain/shell/WarpEvaluator.h"
#include "Qt/HVLQtGui/CursorScopes.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "Common/SanitizerHandoff.h"
#include "Communicator/DeviceException.h"
#include "Device/AbstractDevice.h"
#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceManager.h"
#include "Devices/DeviceCasts.h"
#include "Transforms/RadialBasisFunction.h"
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QSettings>
#include <QThread>
#include <QUrl>
#include <log4cxx/logger.h>

namespace D2 = Halvane::DeviceFramework2::Device;

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraModel");
}

PlyraModel::PlyraModel(QObject* parent) : QObject(parent), document(std::make_unique<PlyraManager>()) {
    // Queued connections copy their arguments into an event, which Qt can only do for types
    // registered by name. Without these calls a queued signal carrying one of them is dropped at
    // run time with a warning.
    qRegisterMetaType<PlyraProjectorUID>("PlyraProjectorUID");
    qRegisterMetaType<TestPatternInterface::TestPatternColour>("TestPatternInterface::TestPatternColour");
    qRegisterMetaType<TestPatternDrawManager::TestPatternDrawState>("TestPatternDrawManager::TestPatternDrawState");
    qRegisterMetaType<std::vector<Point2I>>("std::vector<Point2I>");
    qRegisterMetaType<HVLMessageBoxType>("HVLMessageBoxType");
    qRegisterMetaType<PlyraModel::UserResponseCallbacks>("PlyraModel::UserResponseCallbacks");

    m_projectorSelection = std::make_unique<ProjectorSelection>(this);

    // The watchers report completion through the event loop of this object's thread, so the
    // completion slots do not run on the worker that did the job.
    connect(&m_sendWatcher, &QFutureWatcher<void>::finished, this, &PlyraModel::sendCompleted);
    connect(&m_testPatternWatcher, &QFutureWatcher<void>::finished, this, &PlyraModel::testPatternCompleted);
    connect(this, &PlyraModel::sendToProjectorsComplete, this, &PlyraModel::delayedBlendChange);

    m_testPatternThread = std::make_unique<QThread>();
    m_testPatternThread->setObjectName(QStringLiteral("TestPatterns"));  // the thread's name in the system
    m_testPatternDrawManager = std::make_unique<TestPatternDrawManager>(this);
    // An object with a parent cannot be moved to another thread. After the move, queued calls to
    // the manager run on the draw thread, and its message requests come back to this object as
    // queued calls.
    m_testPatternDrawManager->moveToThread(m_testPatternThread.get());
    connect(m_testPatternDrawManager.get(), &TestPatternDrawManager::displayMessageRequest, this,
            &PlyraModel::notifyUser);
    // The last thing the draw thread does, so that its work is seen to end before the
    // destructor frees what it used (the wait on the thread is not visible to the sanitizers).
    connect(
        m_testPatternThread.get(), &QThread::finished, m_testPatternThread.get(),
        [this] { std::lock_guard<std::mutex> ended(m_drawThreadEnd); }, Qt::DirectConnection);
    // The finished handler has to be a direct connection: the QThread object lives in the creating
    // thread, which is blocked in wait() during destruction and could not run a queued handler.
    m_testPatternThread->start(QThread::InheritPriority);

    // The callback reads the document of the moment: the main window stops the manager before
    // it replaces the document.
    m_blendStateManager = std::make_shared<BlendStateManager>([this] {
        if (document)
            document->getConfiguration()->precalcFullResBlend(true);
    });
}

PlyraModel::~PlyraModel() {
    // Jobs first, while the draw manager's thread still works off the flushes they wait for.
    m_cancelRequested = true;
    // waitForFinished() blocks until each job returns, so the draw thread must still be processing
    // events here. Quitting it first could leave a job waiting for a flush that never comes.
    m_sendFuture.waitForFinished();
    m_testPatternFuture.waitForFinished();
    Common::handOffAcquire(&m_sendFuture);
    Common::handOffAcquire(&m_testPatternFuture);
    m_testPatternThread->quit();
    m_testPatternThread->wait();
    { std::lock_guard<std::mutex> ended(m_drawThreadEnd); }
    // No worker holds a permit any more; taking all four in one go proves it.
    m_jobPermits.acquire(4);
    m_jobPermits.release(4);

    // The blend thread and the evaluators' jobs read the document: both end before it goes.
    m_blendStateManager->stop();
    // The registry holds dangling pointers from this loop until the clear() after it, so nothing
    // may look up an evaluator in between.
    for (auto& entry : m_warpEvaluators)
        deleteWarpEvaluator(entry.second);
    m_warpEvaluators.clear();
    m_testPatternThread.reset();
    m_blendStateManager.reset();
    m_testPatternDrawManager.reset();
    m_projectorSelection.reset();
    warpBackgroundImageData.clear();
    document.reset();
}

bool PlyraModel::event(QEvent* event) {
    // Queued slot calls arrive as MetaCall events, so the hand-over happens before the slot body
    // runs. The null test covers events that arrive while no draw manager exists.
    if (event->type() == QEvent::MetaCall && m_testPatternDrawManager)
        m_testPatternDrawManager->handOverFence();
    return QObject::event(event);
}

void PlyraModel::setEnableSendFlag(ProjectorLayer layer, bool enabled) {
    // Layers are kept as a bit mask, so one can change without touching the others: with mask 1,
    // enabling a layer whose bits are 2 gives 3, and disabling it gives 1 again.
    if (enabled)
        m_sendEnabledLayers |= layerBits(layer);
    else
        m_sendEnabledLayers &= ~layerBits(layer);
}

// Takes over the projector passed in. A second object with a UID already held is deleted here, so
// after a false result the caller must not use its pointer unless it is the very object the
// document holds.
bool PlyraModel::addProjector(PlyraProjector* projector) {
    if (!projector)
        return false;
    PlyraProjector* held = document->getProjectorByUID(projector->getUID());
    if (held) {
        if (held != projector)
            delete projector;  // gives its device hold back
        return false;
    }
    const Point<int, 2> dimensions = projector->getScreenDimensions();
    const std::wstring name = PlyraProjector::suggestNameForChannel(projector->getDevice());
    QSettings settings;
    // The new set's warp grid takes its size from the user's settings, and is 3 x 3 when neither
    // value has been stored.
    const int columns = settings.value(QStringLiteral("optionWarpResolutionX"), 3).toInt();
    const int rows = settings.value(QStringLiteral("optionWarpResolutionY"), 3).toInt();
    auto set = std::make_unique<PlyraControl::Set>(projector->getUID(), dimensions, name, Point<int, 2>{columns, rows});
    // The set is moved into the configuration below, so this pointer is kept for the signal.
    PlyraControl::Set* added = set.get();
    {
        // The lock covers only the change to the projector list, which findProjectorDevice and the
        // lost-projector check read under the same mutex. It is released before the signal, so a
        // slot may call those methods without deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        document->addProjector(projector);
    }
    const auto configuration = document->getConfiguration();
    configuration->addSet(std::move(set));
    Q_EMIT projectorAdded(added);
    configuration->setMemoryLocation(PlyraControl::MemoryLocation::kInvalidMemoryLocation);
    return true;
}

bool PlyraModel::addProjectorsToModel(const std::vector<PlyraProjector*>& projectors) {
    if (projectors.empty())
        return false;
    restoreNormalCursor();
    for (PlyraProjector* projector : projectors)
        addProjector(projector);
    // True means the list was not empty, not that something was added: a list holding only
    // duplicates also gives true.
    return true;
}

void PlyraModel::removeNonExistentProjectors() {
    const auto configuration = document->getConfiguration();
    // UIDs are gathered first and removed afterwards, so the sets are not changed while they are
    // being walked.
    std::vector<PlyraProjectorUID> orphans;
    for (const auto& entry : configuration->getSets())
        if (!document->getProjectorByUID(entry.first))
            orphans.push_back(entry.first);
    for (const PlyraProjectorUID& uid : orphans)
        configuration->removeSet(uid);
}

void PlyraModel::clear() {
    // Evaluators are built on projector and set pointers from the document, so they go first. The
    // document itself is left in place.
    for (auto& entry : m_warpEvaluators)
        deleteWarpEvaluator(entry.second);
    m_warpEvaluators.clear();
    warpBackgroundImageData.clear();
    m_projectorSelection->clearSilently();
    m_testPatternDrawManager->flushEventQueue();
}

std::set<PlyraProjector*> PlyraModel::getProjectorList() const {
    const std::vector<PlyraProjector*> projectors = document->getProjectors();
    // The set is ordered by pointer address, so its order says nothing about the order in which
    // projectors were added.
    return std::set<PlyraProjector*>(projectors.begin(), projectors.end());
}

bool PlyraModel::hasAtLeastOneProjector() const {
    return document->getNumberOfProjectors() > 0;
}

// Projectors whose device cannot be found are skipped, so the result may be shorter than the
// projector list: three projectors with one device missing give two entries. Positions therefore
// do not match the document's.
std::vector<PlyraModel::DeviceEntry> PlyraModel::getDevices() const {
    std::vector<DeviceEntry> devices;
    DeviceManager& manager = DeviceManager::getInstance();
    for (const PlyraProjectorUID& uid : document->getProjectorUIDs()) {
        Device* device = manager.getDevice(uid.asString());
        if (!device)
            continue;
        D2::AbstractDevice* abstract = D2::abstractDeviceFromDevice(device);
        if (!abstract) {
            LOG4CXX_WARN(logger, "getDevices: the device of a projector has no second-generation side");
            manager.releaseDevice(device);  // nothing to hand out
            continue;
        }
        // The entry gives back exactly the hold taken here, to the manager that gave it.
        devices.emplace_back(abstract, [&manager, device](D2::AbstractDevice*) { manager.releaseDevice(device); });
    }
    return devices;
}

void PlyraModel::notifyUser(HVLMessageBoxType type, const QString& title, const QString& text) {
    // This is null when no window of the application is active, and the message box then has no
    // parent.
    QWidget* parent = QApplication::activeWindow();
    switch (type) {
    case HVLInformationMessage: showInformationMessage(parent, title, text, QMessageBox::Close); break;
    case HVLCriticalMessage: showCriticalMessage(parent, title, text, QMessageBox::Close); break;
    default: showWarningMessage(parent, title, text, QMessageBox::Close); break;
    }
}

void PlyraModel::notifyBlendChanged() {
    // Changes during a send only set a flag, so three changes in one send lead to a single
    // blendChanged from delayedBlendChange.
    if (isSending())
        m_blendChangePending = true;
    else
        Q_EMIT blendChanged();
}

void PlyraModel::delayedBlendChange() {
    if (m_blendChangePending)
        Q_EMIT blendChanged();
    m_blendChangePending = false;
}

void PlyraModel::requestSidePanelFixedButtonUpdate() {
    Q_EMIT sidePanelFixedButtonsNeedUpdate();
}

void PlyraModel::showWarningMessageForMissingProjectors() {
    // This call is more than a read: it contacts the devices and advances the counters that decide
    // whether the next call stays silent.
    const std::vector<std::wstring> lost = getProjectorNamesThatFailedSendingTestPattern();
    if (lost.empty())
        return;
    showCriticalMessage(QApplication::activeWindow(), PlyraConstants::applicationName(),
                        QString::fromStdWString(DeviceException::DEVICE_LOST_CONNECTION_WARNING(lost)),
                        QMessageBox::Close);
}

bool PlyraModel::canSendPointsToProjector(PlyraProjectorUID uid) {
    // A running test pattern blocks every projector, while a running send blocks only those taking
    // part. With A and B being sent, C may still receive points.
    if (m_testPatternRunning.load())
        return false;
    if (!m_sendRunning.load())
        return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_projectorsBeingSent.count(uid) == 0;
}

void PlyraModel::setSendRunning(bool running, std::set<PlyraProjectorUID> projectors) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The set and the flag change under one lock, and the set is filled first, so a reader that
    // sees the flag and then takes the lock finds the matching projectors. When running is false
    // the projectors argument is ignored.
    m_projectorsBeingSent = running ? std::move(projectors) : std::set<PlyraProjectorUID>();
    m_sendRunning = running;
}

bool PlyraModel::isBelowMinimumResolutionForKeystoneMode() const {
    for (const auto& entry : document->getConfiguration()->getSets()) {
        const PlyraControl::Set& set = *entry.second;
        if (ForwardMapRBF* rbf = set.getForwardMapRBF()) {
            const auto function = rbf->getRadialBasisFunction();
            // 25 points is the count of a 5 x 5 grid, the limit used for the other maps below. A
            // map without a function counts as too small.
            if (!function || function->numPoints() < 25)
                return true;
        } else {
            const Point<int, 2> resolution = set.getForwardMap()->getResolution();
            // Both directions must reach 5, so 9 x 4 is too small although it has 36 points. A
            // single such set decides the answer for the whole configuration.
            if (resolution.x < 5 || resolution.y < 5)
                return true;
        }
    }
    return false;
}

void PlyraModel::launchFolder(const std::wstring& path) {
    if (path.empty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdWString(path)));
}

// Evaluators are created on first request and reused afterwards. The caller gets a borrowed
// pointer that ends with removeWarpEvaluator or clear, and null when the projector or its set is
// unknown.
WarpEvaluator* PlyraModel::getWarpEvaluator(const PlyraProjectorUID& uid) {
    for (const auto& entry : m_warpEvaluators)
        if (entry.first == uid)
            return entry.second;
    PlyraProjector* projector = document->getProjectorByUID(uid);
    PlyraControl::Set* set = document->getConfiguration()->getSet(uid);
    if (!projector || !set)
        return nullptr;
    auto* evaluator = new WarpEvaluator(projector, set);  // owned by the registry
    // Every evaluator listens to this signal, so jobs are cancelled before a projector goes away.
    connect(this, &PlyraModel::projectorAboutToBeRemoved, evaluator, &WarpEvaluator::cancelJob);
    m_warpEvaluators.emplace_back(uid, evaluator);
    return evaluator;
}

void PlyraModel::removeWarpEvaluator(const PlyraProjectorUID& uid) {
    for (auto it = m_warpEvaluators.begin(); it != m_warpEvaluators.end(); ++it) {
        if (it->first == uid) {
            WarpEvaluator* evaluator = it->second;
            // The entry leaves the registry before the evaluator is deleted, so a lookup cannot
            // find a dead pointer. Erasing invalidates the iterator, hence the return straight
            // after. An unknown UID does nothing.
            m_warpEvaluators.erase(it);
            deleteWarpEvaluator(evaluator);
            return;
        }
    }
}

void PlyraModel::cancelAllWarpEvaluatorJobs() {
    for (const auto& entry : m_warpEvaluators)
        entry.second->cancelJob();
}

void PlyraModel::deleteWarpEvaluator(WarpEvaluator* evaluator) {
    // Jobs read the evaluator until their evaluation has finished.
    evaluator->cancelJob();
    delete evaluator;
}

std::vector<std::wstring> PlyraModel::getProjectorNamesThatFailedSendingTestPattern() {
    std::lock_guard<std::mutex> counters(m_lostMutex);
    // Limits how often the devices are probed. If a probe finds three lost, the counters stand at
    // check 1 and count 3; the next two calls raise the check to 2 and 3 and return an empty list,
    // and the one after reaches 4 and probes again. An empty result can thus mean "already
    // reported" as well as "none lost".
    ++m_lostProjectorChecks;
    if (m_lostProjectorChecks > m_lostProjectorCount) {
        m_lostProjectorChecks = 1;
        m_lostProjectorCount = 0;
    } else if (m_lostProjectorCount != 0) {
        return {};
    }
    std::vector<std::pair<std::wstring, Device*>> projectors;
    {
        // m_mutex is held only while the list is copied, so a slow probe does not hold up adding
        // projectors. The lock order is m_lostMutex, then m_mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (PlyraProjector* projector : document->getProjectors())
            projectors.emplace_back(projector->getUID().asString(), projector->getDevice());
    }
    std::vector<std::wstring> lost;
    for (const auto& [uid, device] : projectors) {
        bool alive = false;
        try {
            alive = device && device->isAlive(3);
        } catch (...) {
            // A device that throws while being probed counts as lost, as does a null one, and the
            // remaining devices are still checked.
            alive = false;
        }
        if (!alive) {
            ++m_lostProjectorCount;
            // The returned strings are the text form of the UIDs, not the names given to the sets.
            lost.push_back(uid);
        }
    }
    return lost;
}

void PlyraModel::resetTestPatternStateToFresh() {
    m_testPatternDrawManager->resetStates();
}

Device* PlyraModel::findProjectorDevice(const PlyraProjectorUID& uid) const {
    // The mutex is not recursive, so this must not be called with m_mutex held. An unknown UID or
    // an absent document gives null.
    std::lock_guard<std::mutex> lock(m_mutex);
    PlyraProjector* projector = document ? document->getProjectorByUID(uid) : nullptr;
    return projector ? projector->getDevice() : nullptr;
}
