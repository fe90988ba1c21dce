/*
 * Shows one projector's fixed facts, connects its controls to device models, and stores the edited
 * name. The constructor goes from the device to its control, test pattern and colour interfaces
 * and hands each to the models that use it; the updater then owns and polls those models. The
 * power model is the hub: its change signal tells the other four models about the projector's
 * power. The geometry warning is decided once, at opening, and accept() writes back nothing but
 * the name. A step hook, shared by all dialogs of the process, is called before each model is
 * made.
 */
#include "PlyraMain/dialogs/ProjectorControl.h"

#include "ui_ProjectorControl.h"
#include "PlyraMain/dialogs/AsyncDeviceModel.h"
#include "PlyraMain/dialogs/KeyValuePairListModel.h"
#include "PlyraMain/dialogs/OfflineProjectorCalls.h"
#include "PlyraMain/dialogs/ProjectorButtonModels.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/DeviceGeometrySave.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Qt/HVLQtGui/IconHelpers.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Qt/HVLQtGui/ToolCombo.h"
#include "Communicator/Communicator.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/DeviceCasts.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/PatternInterfaces.h"
#include "DeviceHub/Device.h"
#include "Device/BaseDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include "Common/HalvaneException.h"
#include "Common/RunCatch.h"
#include <QColor>
#include <QCoreApplication>
#include <QPushButton>

#include <log4cxx/logger.h>

#include <exception>
#include <utility>

namespace D2 = Halvane::DeviceFramework2::Device;

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.ProjectorControl");

QString translated(const char* text) {
    return QCoreApplication::translate("ProjectorControl", text);
}

// The base class needs its flags before any member of the dialog exists, so free functions supply
// them. While dialogFlags is null an empty flag set goes in, and the dialog can still be made.
Qt::WindowFlags addedFlags() {
    const auto flags = HVLApplicationDialog::dialogFlags;
    return flags ? flags->addedFlags() : Qt::WindowFlags();
}

Qt::WindowFlags removedFlags() {
    const auto flags = HVLApplicationDialog::dialogFlags;
    return flags ? flags->removedFlags() : Qt::WindowFlags();
}

// The interface of class I filed under its type name; null when absent or of another class.
template <class I>
I* interfaceOf(::Device* device) {
    // A null device gives a null interface instead of a call, so the models can also be built for
    // a projector without a device.
    return device ? dynamic_cast<I*>(device->getInterface(I::interfaceTypeName)) : nullptr;
}

ProjectorControl::ModelStepHook& modelStepHook() {
    static ProjectorControl::ModelStepHook hook;
    return hook;
}

}  // namespace

// Returning the old hook lets the caller put it back afterwards. Installing an empty function
// turns the calls off, since buildModels tests the hook before it calls it.
ProjectorControl::ModelStepHook ProjectorControl::installModelStepHook(ModelStepHook hook) {
    return std::exchange(modelStepHook(), std::move(hook));
}

ProjectorControl::ProjectorControl(PlyraControl::Set* set, PlyraProjector* projector, QWidget* parent)
    : HVLApplicationDialog(parent, addedFlags(), removedFlags()), m_ui(std::make_unique<Ui::ProjectorControl>()),
      m_set(set), m_projector(projector), m_updater(std::make_unique<AsyncDeviceModelUpdater>(kPollIntervalMs)) {
    // The widgets must exist before buildModels, which hands them to the models. The updater is
    // made earlier still, in the initializer list, because buildModels adds each model to it.
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &ProjectorControl::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &ProjectorControl::reject);

    ::Device* device = m_projector ? m_projector->getDevice() : nullptr;
    const QString name = m_set ? QString::fromStdWString(m_set->getName()) : QString();
    setWindowTitle(translated("Projector Properties - ") + name);
    m_ui->lineEditProjectorName->setText(name);

    // Stays empty without a device or a communicator. For a virtual communicator the fixed offline
    // text is shown in place of its own location description.
    QString location;
    if (const Communicator* communicator = device ? device->getCommunicator() : nullptr) {
        location = communicator->getType() == getVirtualCommunicatorType()
                       ? PlyraConstants::offlineProjectorLocationDescriptionText()
                       : QString::fromStdWString(communicator->getLocationDes());
    }
    m_ui->labelLocationDescriptionValue->setText(location);
    m_ui->labelLocationDescriptionValue->setToolTip(location);

    const QString style = translated("color : %1").arg(QStringLiteral("rgb(66,66,66)"));
    for (QWidget* label :
         {static_cast<QWidget*>(m_ui->labelLocationDescriptionValue),
          static_cast<QWidget*>(m_ui->labelLocationDescription), static_cast<QWidget*>(m_ui->labelProjectorStatusValue),
          static_cast<QWidget*>(m_ui->labelProjectorStatus)})
        label->setStyleSheet(style);

    // The models' jobs may outlive the dialog and the projector: each model holds the device.
    buildModels(device, m_projector ? m_projector->holdDevice() : nullptr);
    decideGeometryWarning(device);
    m_ui->lineEditProjectorName->setFocus();
}

ProjectorControl::~ProjectorControl() {
    // The models go with the updater, before the widgets they point at.
    m_updater.reset();
}

void ProjectorControl::buildModels(::Device* device, const std::shared_ptr<::Device>& hold) {
    ControlInterface* control = interfaceOf<ControlInterface>(device);
    TestPatternInterface* patterns = interfaceOf<TestPatternInterface>(device);
    ColorInterface* colour = interfaceOf<ColorInterface>(device);
    std::shared_ptr<PowerButtonModel> power;
    const ModelStepHook& hook = modelStepHook();
    const auto step = [&hook](const char* model) {
        if (hook)
            hook(QString::fromLatin1(model));
    };
    // A failure skips the remaining models but keeps those already added. If the step for
    // InputSelectModel throws, the shutter and test pattern models stay with the updater, the
    // input and colour combos get no model, and the power model is still added after the handler.
    // An exception that is not a HalvaneException passes through and ends the constructor.
    try {
        step("PowerButtonModel");
        power = std::make_shared<PowerButtonModel>(this, m_ui->labelProjectorStatusValue, control);
        power->setDeviceHold(hold);
        power->setAllowPowerOffWhileWarmingUp(true);
        power->setAllowPowerOnWhileCoolingDown(true);
        power->setConfirmPowerOff(true);
        power->addButton(m_ui->btnProjectorPowerOff, 0);
        power->addButton(m_ui->btnProjectorPowerOn, 1);

        step("ShutterButtonModel");
        auto shutter = std::make_shared<ShutterButtonModel>(this, control, power->shownState());
        shutter->setDeviceHold(hold);
        shutter->addButton(m_ui->btnProjectorShutterClosed, 1);
        shutter->addButton(m_ui->btnProjectorShutterOpen, 0);
        m_updater->addModel(shutter);
        connect(power.get(), &PowerButtonModel::projectorPowerStateChanged, shutter.get(),
                &ShutterButtonModel::projectorPowerStateChanged);

        // Does the wiring that the three list models share. It reads power by reference, so power
        // must be made first. The combo gets a bare pointer, while the updater holds the shared
        // one that keeps the model alive; later power changes reach the list through the signal
        // connected here.
        const auto attach = [this, &power, &hold](const std::shared_ptr<KeyValuePairListModel>& model,
                                                  ToolCombo* combo) {
            model->setDeviceHold(hold);
            m_updater->addModel(model);
            combo->setDisplayMode(2);
            combo->setModel(model.get());
            connect(power.get(), &PowerButtonModel::projectorPowerStateChanged, model.get(),
                    &KeyValuePairListModel::projectorPowerStateChanged);
        };
        step("InternalTestPatternModel");
        attach(std::make_shared<InternalTestPatternModel>(m_ui->comboBoxProjectorTestPattern, patterns,
                                                          power->shownState()),
               m_ui->comboBoxProjectorTestPattern);
        step("InputSelectModel");
        attach(std::make_shared<InputSelectModel>(m_ui->comboBoxProjectorInput, control, power->shownState()),
               m_ui->comboBoxProjectorInput);
        step("ColorEnableModel");
        attach(std::make_shared<ColorEnableModel>(m_ui->comboBoxProjectorColourEnable, colour, power->shownState()),
               m_ui->comboBoxProjectorColourEnable);
        m_ui->comboBoxProjectorColourEnable->setIcon(
            recolorIcon(QStringLiteral(":/Plyra/Resources/bullet_square.png"), QColor(Qt::white)));
    } catch (const HalvaneException& error) {
        LOG4CXX_ERROR(logger, "Building the device models failed: " << error.fullMessageUtf8());
        showWarningMessage(this, translated("Unexpected exception caught"),
                           translated("An unexpected exception was caught while initializing dialog.\n"
                                      "It's recommended you close and open the dialog again.\n\n"
                                      "The following exception was caught:\n") +
                               QString::fromStdWString(error.fullMessage()),
                           QMessageBox::Ok);
    }
    // Registered last, once every listener of its signal is connected (null is ignored).
    m_updater->addModel(power);
}

// Starts from no warning and changes that only when the device takes commands, answers the power
// query with On, and needCallGeometrySave says yes. In all other cases both warning widgets are
// hidden.
void ProjectorControl::decideGeometryWarning(::Device* device) {
    bool warn = false;
    D2::AbstractDevice* commands = D2::abstractDeviceFromDevice(device);
    if (commands) {
        // A device that cannot say (no result, a device error) gets no warning; the dialog
        // opens all the same.
        try {
            const std::shared_ptr<D2::GetEPowerState> done = D2::execSync(*commands, D2::GetEPowerState());
            // A missing result is turned into an exception so that it ends in the handler below
            // like a device error: logged, with warn still false.
            if (!done)
                D2::throwResultNotAvailable(D2::GetEPowerState());
            if (done->getResult() == D2::On) {
                PlyraControl::DeviceList devices;
                // The deleter does nothing, so the list entry owns nothing and dropping the list
                // leaves the device alive.
                devices.emplace_back(commands, [](D2::AbstractDevice*) {});  // the manager keeps the device
                warn = PlyraControl::needCallGeometrySave(devices);
            }
        } catch (...) {
            LOG4CXX_WARN(logger, "The power state of the projector could not be read: "
                                     << RunCatch::exceptionText(std::current_exception()));
        }
    }
    m_ui->labelSaveWarningIcon_2->setVisible(warn);
    m_ui->labelSaveWarningText_2->setVisible(warn);
}

void ProjectorControl::accept() {
    if (m_set) {
        // simplified() trims the ends and turns inner runs of white space into one space: "  Left
        // wall " is stored as "Left wall". A name made only of spaces becomes empty, so the dialog
        // stays open and the set keeps its old name.
        const QString name = m_ui->lineEditProjectorName->text().simplified();
        if (name.isEmpty()) {
            showWarningMessage(this, translated("Projector Name"),
                               translated("Projector name is invalid.\n"
                                          "Please enter a valid projector name with at least 1 character."),
                               QMessageBox::Ok);
            m_ui->lineEditProjectorName->setFocus();
            return;
        }
        m_set->setName(name.toStdWString());
    }
    QDialog::accept();
}
