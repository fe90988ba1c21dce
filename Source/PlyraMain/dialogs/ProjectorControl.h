#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"

#include <functional>
#include <memory>

class AsyncDeviceModelUpdater;
class Device;
class PlyraProjector;

namespace PlyraControl {
class Set;
}
namespace Ui {
class ProjectorControl;
}

/// The properties and control dialog of one projector: renames its set, shows where its device
/// is reached, and switches power, shutter, input, internal test pattern and colour enable. The
/// device is read every 4000 ms on the thread pool and the widgets refresh every 1000 ms; the
/// device choices take effect when made, only the name waits for OK. When the projector is on
/// and its geometry is not stored in its own memory, a warning row says so.
/// UI thread only.
class PLYRAMAIN_EXPORT ProjectorControl : public HVLApplicationDialog {
    Q_OBJECT
public:
    /// The polling interval of the device models.
    static constexpr int kPollIntervalMs = 4000;

    /// `set` and `projector` are borrowed; either may be null (no name, no device).
    ProjectorControl(PlyraControl::Set* set, PlyraProjector* projector, QWidget* parent = nullptr);
    ~ProjectorControl() override;

    /// Called with each model's class name before the dialog makes it; a test's hook may throw
    /// to stand for a failure while the models are built. Answers the hook it replaces.
    using ModelStepHook = std::function<void(const QString& model)>;
    static ModelStepHook installModelStepHook(ModelStepHook hook);

    /// The updater that owns the device models.
    AsyncDeviceModelUpdater& updater() const { return *m_updater; }

public Q_SLOTS:
    /// Stores the simplified name (refusing an empty one) and closes with acceptance.
    void accept() override;

private:
    void buildModels(::Device* device, const std::shared_ptr<::Device>& hold);
    void decideGeometryWarning(::Device* device);

    std::unique_ptr<Ui::ProjectorControl> m_ui;
    PlyraControl::Set* const m_set;
    PlyraProjector* const m_projector;
    std::unique_ptr<AsyncDeviceModelUpdater> m_updater;
};
