// Sending the geometry of the selected projectors, and removing projectors.

#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/ProjectorSelection.h"
#include "PlyraMain/shell/ProjectorWorkers.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "Qt/HVLQtGui/AdvProgressDialog.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Common/CriticalSectionLock.h"
#include "Common/RunCatch.h"
#include "Common/SanitizerHandoff.h"
#include "Common/Utf.h"
#include <QApplication>
#include <QEventLoop>
#include <QFutureInterface>
#include <QThreadPool>
#include <log4cxx/logger.h>

using PlyraControl::MemoryLocation;

namespace {
// Sends layers to the selected projectors from a pool job, reports the outcome, and removes
// projectors from the document. sendToSelectedProjectors settles layers, location and projectors,
// then startPoolJob runs runSendJob, which stops the blend state manager, prepares the blends and
// calls sendProc for each projector. Failures collect in m_failedProjectors under m_mutex.
// sendCompleted reads them, starts the manager again and informs the user. removeProjector first
// waits until running jobs have ended and reported, because their workers use the same projector
// pointers.
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraModel");

// Each layer is one bit, so a send is described by their sum: 7 is warp, blend and mask.
constexpr int kWarp = 1, kBlend = 2, kMask = 4, kBU = 8, kMapperMask = 64, kScreenMask = 128;

// Held while a job is handed to the pool and passed by the job before it reads anything, so
// that what the job was given is seen as written before it runs (the sanitizers do not see the
// pool's own hand-over). A function's static: the job finds it without reading its captures.
std::mutex& jobHandOverLock() {
    static std::mutex lock;
    return lock;
}

// True only when the blend layer is part of the send and the mode is 1, 2 or 3. A send of the warp
// alone never triggers the calculation.
bool needsAutomaticBlends(int layers, int blendMode) {
    return (layers & kBlend) && (blendMode == 1 || blendMode == 2 || blendMode == 3);
}
}  // namespace

// Turns layer bits into a readable list. For 7 the loop-free steps build "warp, blend, mask, ",
// cut the trailing separator and replace the last remaining one, giving "warp, blend and mask".
QString layersToText(int layers, bool capitalise) {
    QString text;
    if (layers == kAllSendableLayers) {
        text = QStringLiteral("all");
    } else if (layers == 0) {
        text = QStringLiteral("empty blend");
    } else {
        if (layers & kWarp)
            text += QStringLiteral("warp, ");
        if (layers & kBlend)
            text += QStringLiteral("blend, ");
        if (layers & kMask)
            text += QStringLiteral("mask, ");
        if (layers & kScreenMask)
            text += QStringLiteral("screen mask, ");
        if (layers & kBU)
            text += QStringLiteral("brightness uniformity");
        // Brightness uniformity is appended last and without a separator, so the end is cut only
        // when another layer closes the list.
        if (text.endsWith(QStringLiteral(", ")))
            text.chop(2);
        const int last = text.lastIndexOf(QStringLiteral(", "));
        // With a single layer no separator is left, lastIndexOf gives -1 and the text stays as it
        // is.
        if (last > 0)
            text.replace(last, 2, QStringLiteral(" and "));
    }
    if (capitalise && !text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

/// One projector of a send, with what its worker reads, taken on the UI thread.
struct PlyraModel::SendItem {
    PlyraProjector* projector = nullptr;
    const PlyraControl::Set* set = nullptr;
};

// Only sets a flag. Each worker reads it once before it starts saving, so a save already under way
// runs to its end.
void PlyraModel::requestSendCancel() {
    m_cancelRequested = true;
}

void PlyraModel::sendToSelectedProjectors(int flags) {
    // One send at a time: the failure list, the layers and the future are members shared by the
    // whole send.
    if (isSending() || m_projectorSelection->listIsEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failedProjectors.clear();
    }
    m_cancelRequested = false;
    // The mapper mask is sent only on its own and bypasses the enabled layers. Other requests are
    // reduced to what is enabled: flags 7 with 3 enabled sends 3, warp and blend.
    m_sendLayers = flags == kMapperMask ? kMapperMask : (flags & m_sendEnabledLayers);

    const bool warpInvalid = (m_sendLayers & kWarp) && !isSelectedProjectorsWarpLocationsValid();
    const bool blendInvalid = m_sendLayers != kWarp && !isSelectedProjectorsBlendLocationsValid();
    if (warpInvalid || blendInvalid)
        Q_EMIT memLocNotSet();  // the window lets the operator set the location before this returns

    const auto configuration = document->getConfiguration();
    // Read after the signal, so that a location set by the operator in response is the one used.
    const MemoryLocation location = configuration->getMemoryLocation();
    if (!location.isWarpLocationValid() || !location.isBlendLocationValid()) {
        Q_EMIT ribbonNeedsUpdate();
        return;
    }

    // A copy, so the set stays the same even if the selection changes while the user is being
    // asked.
    const std::set<PlyraProjector*> projectors = m_projectorSelection->getListSelectedProjectors();
    bool goOn = false;
    // The callbacks refer to a local variable, so they must be called before the signal returns.
    // Without any answer goOn stays false and nothing is sent.
    Q_EMIT promptUserPowerOnProjectorsIfNeeded(
        projectors, UserResponseCallbacks{[&goOn] { goOn = true; }, [&goOn] { goOn = false; }});
    if (!goOn)
        return;

    std::vector<SendItem> items;
    std::set<PlyraProjectorUID> uids;
    for (PlyraProjector* projector : projectors) {
        // The set may be null here; sendProc then reports the projector as not sent.
        items.push_back(SendItem{projector, configuration->getSet(projector->getUID())});
        uids.insert(projector->getUID());
    }
    m_jobSucceeded = true;
    // Marked as running before the job starts, so that isSending already holds when the first
    // worker runs.
    setSendRunning(true, std::move(uids));
    // The job gets its own copies of layers and location and does not depend on later changes to
    // the members.
    const int layers = m_sendLayers;
    m_sendFuture = startPoolJob([this, items = std::move(items), location, layers]() mutable {
        runSendJob(std::move(items), location, layers);
        Common::handOffRelease(&m_sendFuture);  // to the completion and the destructor
    });
    m_sendWatcher.setFuture(m_sendFuture);
    Q_EMIT ribbonNeedsUpdate();
}

// Runs body on the global pool and returns a future for it. The future finishes only after body
// returns normally, so body has to handle its own exceptions.
QFuture<void> PlyraModel::startPoolJob(std::function<void()> body) {
    QFutureInterface<void> promise;
    promise.reportStarted();
    QFuture<void> future = promise.future();
    auto job = [promise, body = std::move(body)]() mutable {
        { std::lock_guard<std::mutex> handedOver(jobHandOverLock()); }
        body();
        promise.reportFinished();
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool) {  // the application is closing down
        // Without a pool the job runs in the calling thread, and the returned future is already
        // finished.
        job();
        return future;
    }
    // Taken after the branch above, because the job locks the same non-recursive mutex and would
    // block itself if it ran here with the lock held.
    std::lock_guard<std::mutex> handOver(jobHandOverLock());
    pool->start(std::move(job));
    return future;
}

void PlyraModel::calculateAutomaticBlends(PlyraControl::Configuration& configuration) {
    configuration.precalcFullResBlend(false);
}

void PlyraModel::runSendJob(std::vector<SendItem> items, MemoryLocation location, int layers) {
    PlyraControl::Configuration& configuration = *document->getConfiguration();
    const bool automatic = needsAutomaticBlends(layers, configuration.getBlendMode());
    try {
        // Every pattern change queued before the send reaches the projectors first.
        m_testPatternDrawManager->flushEventQueue();
        Q_EMIT spinnerMessage(QStringLiteral("Finishing automatic blends"));
        // The manager stays stopped for the whole send; sendCompleted starts it again, also after
        // a failure.
        m_blendStateManager->stop();
        for (const SendItem& item : items)
            if (item.set)
                item.projector->saveProxys(location, *item.set, layers);
        if (automatic) {
            // The blend lock covers only the calculation. It is released at the end of this block,
            // before the workers start sending.
            CriticalSectionLock::Scope blendLock(configuration.getBlendLock());
            configuration.fixBlendMode(true);
            Q_EMIT spinnerMessage(QStringLiteral("Calculating automatic blends"));
            calculateAutomaticBlends(configuration);
        }
        Q_EMIT spinnerMessage(QStringLiteral("Sending ") + layersToText(layers, false));
        PlyraMainJobs::runOneThreadEach(items, [&](const SendItem& item) { sendProc(item, location, layers); });
    } catch (...) {
        LOG4CXX_ERROR(logger, "The send failed: " << RunCatch::exceptionText(std::current_exception()));
        // Marks a failure of the job as a whole. A single projector's failed save is caught in
        // sendProc and does not come here.
        m_jobSucceeded = false;
    }
    // Placed after the handler so that the blend mode is released on failure as well.
    if (automatic)
        configuration.fixBlendMode(false);
}

unsigned long PlyraModel::sendProc(const SendItem& item, const MemoryLocation& location, int layers) {
    // The permit is held until the method returns. The cancel flag is read after it is obtained,
    // so a cancel also stops workers that had not got their permit yet.
    PlyraMainJobs::PermitScope permit(m_jobPermits);
    // A projector that is not saved, for whatever reason, is reported as not sent.
    bool saved = false;
    if (!m_cancelRequested.load() && item.projector->getDevice() && item.set) {
        try {
            const int blendLayers = kBlend | kMask | kBU | kScreenMask;
            // The layers select one save call: 1 saves the warp, 3 saves everything, 2 or 64 saves
            // the blend.
            if (layers == kWarp)
                item.projector->saveWarp(location, *item.set, true);
            else if ((layers & kWarp) && (layers & blendLayers))
                item.projector->saveAll(location, *item.set, true);
            else if (layers & (blendLayers | kMapperMask))
                item.projector->saveBlend(location, *item.set, true);
            saved = true;
        } catch (...) {
            LOG4CXX_ERROR(logger, "Sending to " << Common::wideToUtf8(item.projector->getUID().asString())
                                                << " failed: " << RunCatch::exceptionText(std::current_exception()));
        }
    }
    if (!saved) {
        // Workers of several projectors append at the same time, hence the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failedProjectors.push_back(item.projector);
    }
    return 0;
}

void PlyraModel::sendCompleted() {
    Common::handOffAcquire(&m_sendFuture);
    std::vector<PlyraProjector*> failed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied under the lock so that the dialogs below do not hold it.
        failed = m_failedProjectors;
    }
    setSendRunning(false);
    Q_EMIT sendToProjectorsComplete();
    Q_EMIT spinnerClear();
    // Caught here so that the user still gets the result of the send when the manager fails to
    // start.
    try {
        m_blendStateManager->start();
    } catch (...) {
        LOG4CXX_ERROR(logger, "The blend state manager did not start again: "
                                  << RunCatch::exceptionText(std::current_exception()));
    }

    const QString layers = layersToText(m_sendLayers, false);
    QWidget* parent = QApplication::activeWindow();
    // Checked before the failure list, because a job that broke off early may have an empty list
    // without having sent anything.
    if (!m_jobSucceeded.load()) {
        showCriticalMessage(parent, PlyraConstants::applicationName(),
                            QStringLiteral("Plyra was unable to send ") + layers +
                                QStringLiteral(".<p> <ul><li>Please check the projectors' connection.</li></ul><p>"),
                            QMessageBox::Close);
        Q_EMIT statusMessage(QStringLiteral("Send ") + layers + QStringLiteral(" failed"));
    } else if (failed.empty()) {
        Q_EMIT statusMessage(layersToText(m_sendLayers, true) + QStringLiteral(" sent"));
    } else {
        QString text =
            QStringLiteral("Plyra was unable to send ") + layers + QStringLiteral(" to the following:<p> <ul>");
        const auto configuration = document->getConfiguration();
        for (PlyraProjector* projector : failed) {
            const PlyraControl::Set* set = configuration->getSet(projector->getUID());
            const QString name = QString::fromStdWString(set ? set->getName() : projector->getUID().asString());
            text += QStringLiteral("<li>") + name.toHtmlEscaped() + QStringLiteral("</li>");
        }
        text += QStringLiteral("</ul><p>");
        showCriticalMessage(parent, PlyraConstants::applicationName(), text, QMessageBox::Close);
        Q_EMIT statusMessage(QStringLiteral("Send ") + layers + QStringLiteral(" failed"));
    }
    Q_EMIT ribbonNeedsUpdate();
}

void PlyraModel::removeProjector() {
    // A copy, because the loop below removes projectors while going through it.
    const std::set<PlyraProjector*> selected = m_projectorSelection->getListSelectedProjectors();
    if (!checkAndClearTestPatterns(selected))
        return;
    // The workers of a running job use these projectors and their devices: the job ends and
    // reports first (its completion would otherwise start the blend state manager again
    // in the middle of the removal).
    m_sendFuture.waitForFinished();
    m_testPatternFuture.waitForFinished();
    // A finished future is not enough: the running state is cleared in sendCompleted, which needs
    // this thread's event loop. User input is held back so that no new action starts meanwhile.
    while (isSending())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);

    // The copied pointer keeps the manager alive for the function that the progress dialog runs.
    std::shared_ptr<BlendStateManager> blendStateManager = m_blendStateManager;
    {
        BaseUILib::AdvProgressDialog progress(
            QApplication::activeWindow(), [blendStateManager] { blendStateManager->stop(); },
            QStringLiteral("Please wait while projector(s) are removed"), Qt::WindowFlags(), 1000);
        progress.setWindowTitle(PlyraConstants::applicationName());
        progress.exec();
    }
    m_testPatternDrawManager->flushEventQueue();

    const auto configuration = document->getConfiguration();
    for (PlyraProjector* projector : selected) {
        // Taken as a value first, since the UID is still needed for projectorRemoved after the
        // projector has left the document.
        const PlyraProjectorUID uid = projector->getUID();
        Q_EMIT projectorAboutToBeRemoved(uid);
        // The evaluator reads the projector and its set, even while it is deleted: it goes first.
        removeWarpEvaluator(uid);
        configuration->removeSet(uid);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            document->removeProjector(projector);
        }
        Q_EMIT projectorRemoved(uid);
    }
    // The selection still holds pointers to the removed projectors, so it is emptied before
    // anything can use them.
    m_projectorSelection->clearProjectorList();

    if (document->getNumberOfProjectors() == 0)
        configuration->setBlendMode(BlendModeNone);
    // Read again after the possible reset above. Mode 2 recalculates its positions for the
    // remaining projectors before the change is announced; modes 1 and 3 only announce it.
    const int mode = configuration->getBlendMode();
    if (mode == 2) {
        configuration->calculatePlanarBlendPositions();
        notifyBlendChanged();
    } else if (mode == 1 || mode == 3) {
        notifyBlendChanged();
    }
    m_testPatternFuture.waitForFinished();
    // Started last, when the document, the selection and the blend mode no longer refer to the
    // removed projectors.
    m_blendStateManager->start();
}
