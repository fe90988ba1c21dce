#pragma once

#include "PlyraMain/Export.h"
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class Device;
class HVLTimer;

/// The base of the device-backed models of the projector control dialog: a model reads its
/// device in syncWithDevice on a worker of Qt's global thread pool and shows what it read in
/// updateUI on the UI thread. A read writes a pending copy of what it found; updateUI publishes
/// it; everything the widgets ask outside updateUI reads only the published copy.
/// Thread rule: beginSyncWithDevice, updateUI and every widget-facing call on the UI thread;
/// syncWithDevice on one worker at a time, inside the model lock, which updateUI also holds
/// when the updater calls it. Always owned through shared pointers (beginSyncWithDevice takes
/// a strong reference for its job); the last reference, also one a job drops, is released on
/// the UI thread. A model keeps a hold of its device (setDeviceHold), so that the interfaces
/// it calls outlive every job it started, even when its dialog and its projector have gone.
class PLYRAMAIN_EXPORT AsyncDeviceModel : public std::enable_shared_from_this<AsyncDeviceModel> {
public:
    AsyncDeviceModel();
    virtual ~AsyncDeviceModel();
    AsyncDeviceModel(const AsyncDeviceModel&) = delete;
    AsyncDeviceModel& operator=(const AsyncDeviceModel&) = delete;

    /// Starts one read of the device on the global thread pool, unless the last one still
    /// runs. A model not owned by a shared pointer raises std::bad_weak_ptr.
    void beginSyncWithDevice();
    /// Reads the device (worker thread, model lock held). The base does nothing.
    virtual void syncWithDevice();
    /// Shows the last read (UI thread); false: ask again at the next refresh. The base answers false.
    virtual bool updateUI();

    /// Whether a read found something the widgets do not show yet.
    bool isUpdatePending() const { return m_updatePending.load(); }
    void setUpdatePending(bool pending) { m_updatePending.store(pending); }
    /// Whether a read started by beginSyncWithDevice is still running.
    bool isSyncRunning() const { return m_syncRunning.load(); }

    /// Held for the whole of every read and of every updateUI the updater makes.
    std::mutex& modelLock() { return m_modelLock; }

    /// The device whose interfaces the model calls, kept while the model lives; since every job
    /// holds its model, the device outlives the jobs, and it is let go on the UI thread with
    /// the model's last reference. UI thread, before the first job.
    void setDeviceHold(std::shared_ptr<::Device> device) { m_deviceHold = std::move(device); }

protected:
    /// Runs `job` on the global thread pool while holding a strong reference to this model,
    /// which it hands back to the UI thread when done; `running` (a member of this model) is
    /// cleared once the job has run. An exception that escapes `job` is logged.
    void startPoolJob(std::function<void()> job, std::atomic<bool>* running);

private:
    std::shared_ptr<::Device> m_deviceHold;  // goes last: the members below may serve a job to its end
    std::mutex m_modelLock;
    std::atomic<bool> m_updatePending{false};
    std::atomic<bool> m_syncRunning{false};  // set on the UI thread, cleared by the job
};

// Lets the models' meta-objects answer a cast to the base (qobject_cast<AsyncDeviceModel*>).
Q_DECLARE_INTERFACE(AsyncDeviceModel, "com.halvane.plyra.AsyncDeviceModel")

/// Owns a set of device models and drives them with two timers of the current time source:
/// every `interval` ms each model starts a read (unless what it read last is still to be
/// shown), every `interval / 4` ms each model with new data refreshes its widgets.
/// Thread rule: UI thread only.
class PLYRAMAIN_EXPORT AsyncDeviceModelUpdater : public QObject {
    Q_OBJECT
public:
    /// Starts both timers at once.
    explicit AsyncDeviceModelUpdater(int interval);
    ~AsyncDeviceModelUpdater() override;

    /// Registers `model` (null is ignored, a model already held is kept once) and starts its
    /// first read at once.
    void addModel(std::shared_ptr<AsyncDeviceModel> model);
    /// Drops every model; reads still running finish and then release theirs. The refresh
    /// timer keeps running.
    void removeAllModels();

    int interval() const { return m_interval; }
    int syncPeriod() const;
    int uiPeriod() const;
    int modelCount() const;
    /// The registered models, in no particular order.
    std::vector<std::shared_ptr<AsyncDeviceModel>> models() const;

public Q_SLOTS:
    /// Each model whose read found something new shows it; one whose read still runs, or whose
    /// updateUI answers false, is asked again at the next refresh.
    void updateUIforAllModels();

private Q_SLOTS:
    void updateAsyncDeviceModels();

private:
    const int m_interval;
    mutable std::mutex m_lock;  // guards m_models
    std::set<std::shared_ptr<AsyncDeviceModel>> m_models;
    HVLTimer* m_syncTimer;  // child of this object
    HVLTimer* m_uiTimer;    // child of this object
};
