#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorLayer.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "Device/AnyTidyPtr.h"
#include "Common/Point.h"
#include <QByteArray>
#include <QColor>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class BlendStateManager;
class PastedLayerContext;
class WarpInterface;
class Device;
class PlyraManager;
class PlyraProjector;
class ProjectorSelection;
class QThread;
class QWidget;
class TestPatternDrawManager;
class WarpEvaluator;

namespace Halvane::DeviceFramework2::Device {
class AbstractDevice;
}
namespace PlyraControl {
class Configuration;
class MemoryLocation;
class Set;
}  // namespace PlyraControl

/// The readable list of the layers of a bit set of ProjectorLayer ("warp and blend", "all" for
/// 143, "empty blend" for 0; bits 32 and 64 add nothing), with a capital first letter when asked.
PLYRAMAIN_EXPORT QString layersToText(int layers, bool capitalise);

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
/// The jobs (send, background test patterns) take what they need on the UI thread, run on Qt's
/// pool with one thread per projector, at most four holding a device permit at once, and are
/// reported on the UI thread; the destructor waits for them.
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
    /// The layers the latest send request asked for (after the enabled ones are applied); 0
    /// before the first.
    int lastSendLayers() const { return m_sendLayers; }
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

    /// Removes the selected projectors, after asking to clear what they show (Cancel keeps
    /// them), with the blend state manager stopped meanwhile. A running job is waited for
    /// first, since its workers use the projectors.
    void removeProjector();

    // Power and memory locations. The device calls are bounded by their communicators' time-outs.
    /// The projectors of the set, in set order, whose device reports a power state other than
    /// on. Those without a device, or whose device fails or answers nothing, are not listed.
    static std::vector<PlyraProjector*> getProjectorsNotPoweredOn(std::set<PlyraProjector*> projectors);
    /// How the power-on wait pauses between two polls and reads the time. Empty members: the
    /// steady clock and a sleep that ends early once the stop flag is set.
    struct PowerOnPolling {
        std::function<void(std::chrono::milliseconds)> sleep;
        std::function<std::chrono::steady_clock::time_point()> now;
    };
    static constexpr std::chrono::milliseconds kPowerOnPollInterval{5000};
    static constexpr std::chrono::seconds kPowerOnLimit{300};
    /// Powers the projectors on, one thread each, and returns when each reports on, failed,
    /// has polled for kPowerOnLimit, or meets `*stop` set at its next poll. Projectors still off
    /// then are logged. Blocks its caller.
    static void waitForProjectorsToPowerOn(const std::vector<PlyraProjector*>& projectors,
                                           const std::atomic<bool>* stop = nullptr, PowerOnPolling polling = {});
    /// The document's location has a valid warp (blend) slot, the selection is not empty and
    /// every selected projector accepts the slot.
    bool isSelectedProjectorsWarpLocationsValid() const;
    bool isSelectedProjectorsBlendLocationsValid() const;
    /// Whether some projector's device lacks the blend save progress command or shows other
    /// slots than the location's (the warp slot for bit 1, the blend slot for bit 2).
    bool needSelectMemoryOnAllProjectors(const PlyraControl::MemoryLocation& location,
                                         WarpBlendSelection selection) const;
    /// A projector that did not select a memory location, with the device's words.
    struct RefusedSelection {
        PlyraProjector* projector;
        QString deviceText;
    };
    /// Selects the location on every projector, one thread each, and returns when all are
    /// done; failures are logged and answered, in document order (the warp and the blend are
    /// tried apart). With `clearFirst` the patterns are cleared before.
    std::vector<RefusedSelection> selectMemoryOnAllProjectors(const PlyraControl::MemoryLocation& location,
                                                              WarpBlendSelection selection, bool clearFirst);
    /// The message that names the projectors which did not select `location` (their set's name,
    /// else their identifier) with the device's words: rich text, every name and word escaped.
    QString refusedSelectionText(const PlyraControl::MemoryLocation& location,
                                 const std::vector<RefusedSelection>& refused) const;
    /// Whether some device keeps geometry it has not stored yet.
    bool isDelayedSaveEnabled() const;
    bool isDelayedSaveEnabled(const std::vector<DeviceEntry>& devices) const;
    /// Has those devices store their geometry in the document's location; returns when done.
    void execSaveAllGeometryIfNeeded(const std::vector<DeviceEntry>& devices);
    /// The same without waiting for the white-level blends to be stored; failures are logged.
    void execAsyncSaveAllGeometryIfNeeded(const std::vector<DeviceEntry>& devices);

    // Test patterns. The three background patterns do nothing while a job runs.
    /// The planar pattern on every projector (density 0 outlines, 1 to 3 grids); not in
    /// spherical mode.
    void alignmentTestPatternPlanar(int density, int colourRow, int fill);
    /// Each projector's warp grid drawn as lines.
    void warpLinesTestPattern(int colourRow, int fill);
    /// The spherical pattern on every projector; only in spherical mode.
    void alignmentTestPatternSpherical(int pointSize, QColor c1, QColor c2, QColor c3, int fill, bool flag);
    /// The pose-based patterns on the given projectors; they block their caller until drawn.
    void alignmentTestPatternProjectorCentric(int density, int pointSize, QColor c1, QColor c2, int fill,
                                              std::set<PlyraProjector*> projectors);
    void alignmentTestPatternCustomPlanar(int density, int pointSize, QColor c1, QColor c2, int fill,
                                          std::set<PlyraProjector*> projectors);
    /// Offers to clear the patterns and selected points those projectors show; false when the
    /// operator cancelled. True at once while a job runs.
    bool checkAndClearTestPatterns(std::set<PlyraProjector*> projectors);
    bool checkAndClearTestPatterns();
    /// Clears the pattern of every projector unless a job runs; failures are skipped.
    void clearAllTestPatterns();

    // The layer clipboard (UI thread). A layer goes to the clipboard as its stand-alone XML
    // element stamped with the document format version; the appliers put such text back onto a
    // set, show a warning box when it cannot be read and answer whether the layer changed.
    /// Writes the layer's text to the clipboard; the status names the outcome: `name` + " copied
    /// successfully", or " copy failed" (clipboard unchanged) for a layer without a text form
    /// or a warp that is not a control-point warp.
    void setClipboardTextFromLayer(PlyraControl::Set& set, ProjectorLayer layer, const QString& name);
    virtual void setClipboardText(const std::wstring& text);
    /// The clipboard's text; empty when it holds none.
    std::wstring getClipboardText() const;
    bool applyWarpFromWarpXML(PlyraControl::Set& set, const std::wstring& text);
    /// Asks through the blend-mode mismatch dialog when the text's mode is not the document's;
    /// rejected, nothing changes. False also when the blend cannot be read.
    bool applyBlendFromBlendXML(PlyraControl::Set& set, const std::wstring& text);
    /// The element named `sourceTag` becomes the target mask's outline, so a mask of one kind
    /// pastes into a mask of another.
    bool applyMaskFromBlendXML(PlyraControl::Set& set, const std::wstring& text, const std::wstring& sourceTag);
    bool applyBlendMaskFromBlendXML(PlyraControl::Set& set, const std::wstring& text, const std::wstring& sourceTag);
    bool applyMapperMaskFromBlendXML(PlyraControl::Set& set, const std::wstring& text, const std::wstring& sourceTag);
    bool applyScreenMaskFromBlendXML(PlyraControl::Set& set, const std::wstring& text, const std::wstring& sourceTag);
    bool applyBrightnessUniformityFromBlendXML(PlyraControl::Set& set, const std::wstring& text);
    static bool blendXMLHasBrightnessUniformityData(const std::wstring& text);
    /// Applies the confirmed pasted text to the enabled layer with that layer's applier (masks
    /// read the pasted mask kind's element); true without a change for a layer without one.
    bool applyPastedLayer(PlyraControl::Set& set, ProjectorLayer enabledLayer, const PastedLayerContext& pasted);
    /// Runs the diagnostic bundle export over the application's diagnostics sessions.
    void launchExportDiagnosticsDlg(QWidget* parent);
    /// When some device shows geometry it has not stored, asks whether to store it first (stored
    /// in the document's location behind a busy window), discard it, or cancel; false only for
    /// cancel. True at once when no device needs it.
    bool canContinueOperationPromptSaveAllGeometryIfNeeded();

public Q_SLOTS:
    // Downloads from the one selected projector's memory slot, chosen in the slot question, into
    // its set through the appliers above; each problem shows a warning box.
    /// True when a warp was read and applied.
    bool downloadAndApplyWarpFromSelectedProjector();
    /// True when a blend was read and applied; its masks and brightness uniformity follow, and
    /// the status names the layers taken.
    bool downloadAndApplyBlendFromSelectedProjector();

private:
    struct DownloadSource {
        PlyraControl::Set* set = nullptr;
        WarpInterface* warp = nullptr;
        int slot = 0;
    };
    /// The one selected projector's set, warp interface and the slot chosen for `kind`; no set
    /// when the selection, the question or the device does not give one.
    DownloadSource chooseDownloadSource(const char* kind, const QString& severalSelected);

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
    /// Sends those layers of the selected projectors in a background job (see PlyraModelSend.cpp).
    void sendToSelectedProjectors(int flags);
    /// Workers that take their permit after this skip their device work.
    void requestSendCancel();
    void sendCompleted();
    void testPatternCompleted();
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
    /// The automatic blend calculation of a send, inside the blend lock with the mode frozen.
    virtual void calculateAutomaticBlends(PlyraControl::Configuration& configuration);

private:
    struct SendItem;
    struct PlanarItem;
    struct SphericalItem;
    void deleteWarpEvaluator(WarpEvaluator* evaluator);
    /// The job of a send, on a pool thread.
    void runSendJob(std::vector<SendItem> items, PlyraControl::MemoryLocation location, int layers);
    unsigned long sendProc(const SendItem& item, const PlyraControl::MemoryLocation& location, int layers);
    /// Runs `body` on Qt's global pool and answers its future, finished when `body` returned.
    /// `body` must not throw.
    static QFuture<void> startPoolJob(std::function<void()> body);
    /// Starts a background pattern job with `body`; nothing while a job runs.
    void startTestPatternJob(std::function<void()> body);
    void runPlanarPatternJob(std::vector<PlanarItem> items);
    void runSphericalPatternJob(std::vector<SphericalItem> items);
    /// A pattern worker's frame: a permit, nothing after a cancel, a failure clears the job's success.
    void drawUnlessCancelled(const std::function<void()>& draw);
    unsigned long sendPlanarTestPatternProc(const PlanarItem& item);
    unsigned long sendSphericalTestPatternProc(const SphericalItem& item, int scheme);
    void alignmentTestPatternPoseBased(bool projectorCentric, int density, int pointSize, QColor c1, QColor c2,
                                       int fill, const std::set<PlyraProjector*>& projectors);
    void planarLikePattern(bool warpLines, int density, int colourRow, int fill);
    QColor getTestPatternColourFromIndex(int row, const PlyraControl::Set& set, const Point<int, 2>& point) const;

    std::unique_ptr<ProjectorSelection> m_projectorSelection;
    int m_downloadedLayers = 0;
    int m_sendEnabledLayers = kAllSendableLayers;
    std::vector<std::pair<PlyraProjectorUID, WarpEvaluator*>> m_warpEvaluators;  // owned
    QSemaphore m_jobPermits{4};
    std::atomic<bool> m_cancelRequested{false};
    std::vector<PlyraProjector*> m_failedProjectors;  // guarded by m_mutex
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
    mutable std::mutex m_mutex;  // guards m_projectorsBeingSent, m_failedProjectors and the projector list
};

Q_DECLARE_METATYPE(PlyraProjectorUID)
Q_DECLARE_METATYPE(PlyraModel::UserResponseCallbacks)
Q_DECLARE_METATYPE(HVLMessageBoxType)
