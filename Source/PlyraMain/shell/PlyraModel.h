#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorLayer.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "Device/AnyTidyPtr.h"
#include <QByteArray>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class BlendStateManager;
class Device;
class PlyraManager;
class PlyraProjector;
class ProjectorSelection;
class QThread;
class TestPatternDrawManager;
class WarpEvaluator;

namespace Halvane::DeviceFramework2::Device {
class AbstractDevice;
}
namespace PlyraControl {
class Set;
}

/// The application model between the main window and the open document: it owns the
/// document, the projector selection, the test-pattern draw manager and its thread, the blend
/// state manager and one warp evaluator per projector, adds projectors, answers questions
/// about them and announces every change through its signals.
///
/// Thread rule: everything runs on the UI thread, except what the draw manager's thread and
/// the jobs' threads call: canSendPointsToProjector, isSending, findProjectorDevice and the
/// lost-connection check, which may be called from any thread (running flags and cancel flags
/// are atomic; the projectors being sent, the projector list changes made here and the lookups
/// of devices, and the lost-connection counters are guarded by the model's mutexes). The main
/// window replaces `document` only after clear(), which lets the draw manager finish first.
class PLYRAMAIN_EXPORT PlyraModel : public QObject {
    Q_OBJECT

public:
    /// The two answers to the power-on prompt; the receiver calls exactly one before it returns.
    struct UserResponseCallbacks {
        std::function<void()> onContinue;
        std::function<void()> onCancel;
    };
    /// Which memory an operation concerns.
    enum WarpBlendSelection { Warp = 1, Blend = 2, Both = 255 };

    using DeviceEntry =
        Halvane::DeviceFramework2::Device::any_tidy_ptr<Halvane::DeviceFramework2::Device::AbstractDevice>;

    explicit PlyraModel(QObject* parent = nullptr);
    /// Cancels and waits for the jobs while the draw manager still runs, then stops its thread.
    ~PlyraModel() override;

    /// The open document; New and Open put another one here after clear().
    std::unique_ptr<PlyraManager> document;
    /// The Base64 text of every warp background image imported since the start; the document's
    /// images are built on these bytes.
    std::vector<QByteArray> warpBackgroundImageData;

    ProjectorSelection* getProjectorSelection() const { return m_projectorSelection.get(); }
    TestPatternDrawManager* getTestPatternManager() const { return m_testPatternDrawManager.get(); }
    std::shared_ptr<BlendStateManager> getBlendStateManager() const { return m_blendStateManager; }
    /// The layers a send may contain (a bit set of ProjectorLayer); 143 at first.
    int getSendEnabled() const { return m_sendEnabledLayers; }
    void setEnableSendFlag(ProjectorLayer layer, bool enabled);

    /// Adds the projector and a new set for it, announces the set and makes the memory location
    /// invalid, so that it is chosen again for the grown projector list. Takes the projector
    /// over: one whose identifier the document holds already is destroyed (which gives its
    /// device hold back) and nothing else changes. Answers whether it was added.
    bool addProjector(PlyraProjector* projector);
    /// False for an empty list; otherwise restores one level of the override cursor, adds each
    /// projector in order and answers true.
    bool addProjectorsToModel(const std::vector<PlyraProjector*>& projectors);
    /// Removes every set whose projector the document no longer holds; announces nothing.
    void removeNonExistentProjectors();
    /// Forgets what belongs to the old document: the warp evaluators (each cancelled first),
    /// the background image data, the selection (silently) and the draw manager's queue.
    void clear();
    std::set<PlyraProjector*> getProjectorList() const;
    bool hasAtLeastOneProjector() const;
    /// Each device of the document's projectors that the process-wide device manager holds, in
    /// the document's order, with one hold more that the entry gives back when it goes.
    std::vector<DeviceEntry> getDevices() const;

    /// Announces a blend change now, or after the running send when a job runs.
    void notifyBlendChanged();
    /// Shows the names of the projectors that lost their connection, when there are any.
    void showWarningMessageForMissingProjectors();

    /// False while a test-pattern job runs; while a send runs, false for its projectors. Any
    /// thread.
    virtual bool canSendPointsToProjector(PlyraProjectorUID uid);
    /// A send or a test-pattern job runs. Any thread.
    bool isSending() const { return m_sendRunning.load() || m_testPatternRunning.load(); }
    /// True when one set's warp is too coarse for keystone mode: a control-point warp of fewer
    /// than 25 points, any other warp of fewer than 5 columns or rows.
    bool isBelowMinimumResolutionForKeystoneMode() const;
    /// Opens the folder in the desktop's file browser; an empty path does nothing.
    void launchFolder(const std::wstring& path);

    /// The projector's evaluator, made on first request; null when the document has no such
    /// projector.
    WarpEvaluator* getWarpEvaluator(const PlyraProjectorUID& uid);
    /// Cancels and deletes the first evaluator of `uid`.
    void removeWarpEvaluator(const PlyraProjectorUID& uid);
    void cancelAllWarpEvaluatorJobs();

    /// The identifiers of projectors whose device does not answer. After a scan that found n,
    /// the next n - 1 calls answer nothing and the one after scans again; while none is lost,
    /// every call scans. Any thread.
    std::vector<std::wstring> getProjectorNamesThatFailedSendingTestPattern();
    /// Has the draw manager forget every drawn and queued state.
    void resetTestPatternStateToFresh();

    /// The device of the document's projector of `uid`, or null. Any thread (see the thread rule).
    Device* findProjectorDevice(const PlyraProjectorUID& uid) const;

Q_SIGNALS:
    void projectorAdded(PlyraControl::Set* set);
    void projectorAboutToBeRemoved(const PlyraProjectorUID& uid);
    void projectorRemoved(const PlyraProjectorUID& uid);
    void blendChanged();
    void warpChanged();
    void BUChanged();
    void maskChanged();
    void blendMaskChanged();
    void mapperMaskChanged();
    void screenMaskChanged();
    void memLocNotSet();
    void promptUserPowerOnProjectorsIfNeeded(std::set<PlyraProjector*> projectors,
                                             PlyraModel::UserResponseCallbacks callbacks);
    void statusMessage(QString text);
    void spinnerMessage(QString text);
    void spinnerClear();
    void testPatternsDrawn();
    void ribbonNeedsUpdate();
    void sidePanelFixedButtonsNeedUpdate();
    void sendToProjectorsComplete();
    void resetBUButtons();

public Q_SLOTS:
    /// A modal box over the active window with one Close button: information for 0, critical
    /// for 3, a warning otherwise.
    void notifyUser(HVLMessageBoxType type, const QString& title, const QString& text);
    void requestSidePanelFixedButtonUpdate();
    /// Announces a blend change that waited for a send, and forgets it.
    void delayedBlendChange();

protected:
    /// Queued calls from the draw thread pass the draw manager's lock before they are read.
    bool event(QEvent* event) override;
    /// The jobs mark themselves running here and clear the mark in their completion slots.
    void setSendRunning(bool running, std::set<PlyraProjectorUID> projectors = {});
    void setTestPatternRunning(bool running) { m_testPatternRunning = running; }

private:
    void deleteWarpEvaluator(WarpEvaluator* evaluator);

    std::unique_ptr<ProjectorSelection> m_projectorSelection;
    int m_downloadedLayers = 0;
    int m_sendEnabledLayers = kAllSendableLayers;
    std::vector<std::pair<PlyraProjectorUID, WarpEvaluator*>> m_warpEvaluators;  // owned
    QSemaphore m_jobPermits{4};
    std::atomic<bool> m_cancelRequested{false};
    std::vector<PlyraProjector*> m_failedProjectors;
    std::atomic<bool> m_jobSucceeded{false};
    std::set<PlyraProjectorUID> m_projectorsBeingSent;  // guarded by m_mutex
    QFuture<void> m_sendFuture;
    QFutureWatcher<void> m_sendWatcher;
    int m_sendLayers = 0;
    QFuture<void> m_testPatternFuture;
    QFutureWatcher<void> m_testPatternWatcher;
    // Set where a job starts and cleared in its completion slot; read by other threads.
    std::atomic<bool> m_sendRunning{false};
    std::atomic<bool> m_testPatternRunning{false};
    std::mutex m_lostMutex;  // guards the two counters and serialises the checks
    int m_lostProjectorChecks = 0;
    int m_lostProjectorCount = 0;
    std::unique_ptr<TestPatternDrawManager> m_testPatternDrawManager;
    std::shared_ptr<BlendStateManager> m_blendStateManager;
    std::unique_ptr<QThread> m_testPatternThread;
    bool m_blendChangePending = false;
    std::mutex m_drawThreadEnd;  // taken last by the draw thread, then by the destructor
    mutable std::mutex m_mutex;  // guards m_projectorsBeingSent and the projector list against lookups
};

Q_DECLARE_METATYPE(PlyraProjectorUID)
Q_DECLARE_METATYPE(PlyraModel::UserResponseCallbacks)
Q_DECLARE_METATYPE(HVLMessageBoxType)
