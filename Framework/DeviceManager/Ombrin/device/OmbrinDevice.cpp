#include "DeviceManager/Ombrin/device/OmbrinDevice.h"

#include "DeviceManager/Ombrin/device/OmbrinDeviceType.h"
#include "DeviceManager/Ombrin/device/OmbrinSettings.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"
#include "Common/RunCatch.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"
#include "Communicator/ClientFactory.h"
#include "Communicator/Communicator.h"
#include "Communicator/DeviceException.h"
#include "Communicator/OfflineCommunicator.h"
#include "DeviceHub/ErrorInterface.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "devflags/DeveloperSettings.h"
#include <json/json.h>
#include <log4cxx/logger.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>

namespace Halvane::DeviceFramework2 {

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinDevice");

const wchar_t* const kErrorSource = L"OmbrinDevice";
const wchar_t* const kErrorProperty = L"Property";
constexpr std::uint32_t kHeartbeatPeriodMs = 1000;

// A reply value as text: strings as they are, numbers and flags in their JSON form, null as "".
std::string valueText(const Json::Value& value) {
    if (value.isString())
        return value.asString();
    if (value.isNull())
        return std::string();
    if (value.isNumeric() || value.isBool())
        return value.asString();
    return Common::JsonCompat::write(value);
}

// Member "value" of the payload's first element, or null.
Json::Value firstItemValue(const Json::Value& payload) {
    if (!payload.isArray() || payload.empty() || !payload[0].isObject())
        return Json::Value();
    return payload[0]["value"];
}

// One step below normal for the calling thread; a refusal leaves it as it is.
void lowerThreadPriority() {
    const id_t thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        (void)::setpriority(PRIO_PROCESS, thread, nice + 1);
}

}  // namespace

OmbrinDevice::OmbrinDevice(const std::wstring& name, Communicator* communicator, const std::wstring& id,
                           std::shared_ptr<Jaydev::JsonInterpreter> jsonInterpreter, bool derivedInstallsInterfaces,
                           Ombrin::PollingTiming timing)
    : BaseDevice(), Device2Bridge(communicator),
      interpreter(jsonInterpreter ? std::move(jsonInterpreter)
                                  : std::make_shared<Jaydev::JsonInterpreter>(communicator)),
      m_table(Ombrin::CreationTables::current()), m_timing(std::move(timing)) {
    ::Device::updateId(id);
    setName(name);
    // Whatever fails from here on, no polling thread may outlive the half-built device.
    try {
        const int family = testConnection();
        if (family != 0)
            setModelId(family);
        getMac();
        addInterface(new ErrorInterface(this));
        if (!derivedInstallsInterfaces) {
            spriteProcessor = std::make_shared<OmbrinSpriteProcessor>(interpreter);
            if (m_table->warpImpl)
                warpImpl = m_table->warpImpl(*this, interpreter, spriteProcessor);
            for (std::size_t row = 0; row <= static_cast<std::size_t>(Ombrin::InterfaceRow::RelativeLens); ++row)
                addInterfaceFromRow(static_cast<Ombrin::InterfaceRow>(row));
            determineIfRequiredQuillonModulesAreSupported();
            initialize();
        }
        std::lock_guard<std::mutex> lock(m_threadMutex);
        if (!m_pollingThread.joinable())
            m_pollingThread = startThread();
    } catch (...) {
        stopPolling();
        throw;
    }
}

OmbrinDevice::~OmbrinDevice() {
    LOG4CXX_WARN(logger, "OmbrinDevice::~OmbrinDevice()");
    finishAsyncCommands();
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        if (m_pollingThread.joinable())
            stopPollingLocked();
    }
    if (interpreter)
        interpreter->sendMethodMsg("removeAllListeners");
    // The interfaces share the interpreter and the sprite processor; they go first.
    deleteInterfaces();
}

BaseInterface* OmbrinDevice::addInterfaceFromRow(Ombrin::InterfaceRow row) {
    const Ombrin::InterfaceCreator& creator = (*m_table)[row];
    if (!creator)
        return nullptr;
    BaseInterface* made = creator(*this, interpreter, spriteProcessor);
    if (made)
        addInterface(made);
    return made;
}

// ---- identity -------------------------------------------------------------------------------

std::wstring OmbrinDevice::getId() const {
    {
        std::lock_guard<std::recursive_mutex> lock(deviceLock());
        const std::wstring id = ::Device::getId();
        if (!id.empty())
            return id;
    }
    // The exchange runs outside the device lock: a notification callback holds the interpreter's
    // request lock and may take the device lock.
    const Jaydev::DeviceMessage reply = interpreter->sendMsg("get", "NET+HOST");
    if (reply.isResultNullOrError()) {
        LOG4CXX_WARN(logger, "Error getting id from device: NET+HOST command returned error " << reply.toString());
        HALVANE_THROW(DeviceException, L"Error getting id from device ");
    }
    const std::wstring answered = Common::utf8ToWide(valueText(reply.getValue()));
    std::lock_guard<std::recursive_mutex> lock(deviceLock());
    if (::Device::getId().empty())
        const_cast<OmbrinDevice*>(this)->::Device::updateId(answered);
    return ::Device::getId();
}

void OmbrinDevice::updateId(const std::wstring& id) {
    std::lock_guard<std::recursive_mutex> lock(deviceLock());
    ::Device::updateId(id);
}

const DeviceType& OmbrinDevice::getType() const {
    return getOmbrinDeviceType();
}

std::wstring OmbrinDevice::getModel() const {
    try {
        const Jaydev::DeviceMessage reply = interpreter->sendMsg("status:getItem", "CONF", Json::Value(0));
        const Json::Value payload = reply.getParams();
        if (!payload.isNull() && !payload.isArray())
            return std::wstring();
        const Json::Value value = firstItemValue(payload);
        return value.isString() ? Common::utf8ToWide(value.asString()) : std::wstring();
    } catch (...) {
        return std::wstring();
    }
}

std::wstring OmbrinDevice::getDescription() const {
    return L"Ombrin Description";
}

std::wstring OmbrinDevice::getVersion() const {
    const Jaydev::DeviceMessage reply = interpreter->sendMsg("status:getItem", "VERS", Json::Value(0));
    if (reply.isResultNullOrError()) {
        Communicator* communicator = getCommunicator();
        LOG4CXX_WARN(logger, "VERS response is null or error for device location description ["
                                 << Common::wideToUtf8(communicator ? communicator->getLocationDes() : std::wstring())
                                 << "] : " << reply.toString());
        HALVANE_THROW(DeviceException, L"Error getting version from device.");
    }
    return Common::utf8ToWide(valueText(firstItemValue(reply.getParams())));
}

std::wstring OmbrinDevice::getMac() const {
    {
        std::lock_guard<std::recursive_mutex> lock(deviceLock());
        if (!macAddress.empty())
            return macAddress;
    }
    const Jaydev::DeviceMessage reply = interpreter->sendMsg("get", "NET+MAC0");
    if (reply.isResultNullOrError()) {
        Communicator* communicator = getCommunicator();
        LOG4CXX_WARN(logger, "NET+MAC0 response is null or error for device location description ["
                                 << Common::wideToUtf8(communicator ? communicator->getLocationDes() : std::wstring())
                                 << "] : " << reply.toString());
        std::lock_guard<std::recursive_mutex> lock(deviceLock());
        return macAddress;
    }
    const std::wstring answered = Common::utf8ToWide(valueText(reply.getValue()));
    std::lock_guard<std::recursive_mutex> lock(deviceLock());
    if (macAddress.empty())
        macAddress = answered;
    return macAddress;
}

bool OmbrinDevice::canDeviceDoTiling() const {
    return false;
}

void OmbrinDevice::toXmlInternal(std::wostream& out, int indent) const {
    // The id is the projector's own answer; escaped, so that any text reads back the same.
    out << std::wstring(indent > 0 ? indent : 0, L'\t') << L"<id>" << Common::Xml::escape(getId()) << L"</id>\n";
    out.flush();
    if (Communicator* communicator = getCommunicator())
        communicator->toXml(out, indent);
}

// ---- modules and interfaces -----------------------------------------------------------------

void OmbrinDevice::determineIfRequiredQuillonModulesAreSupported() {
    const Jaydev::DeviceMessage reply = interpreter->sendMethodMsg("getModules", Json::Value());
    if (reply.isResultNullOrError() || !reply.getParams().isArray()) {
        LOG4CXX_WARN(logger, "getModules error. Response: " << reply.toString() << "\n");
        LOG4CXX_WARN(logger,
                     "\nWARNING: This device does not publish a set of supported functionality.\nWe are "
                     "assuming this is a Ombrin Q6M device.");
        throw HalvaneCantConnectException(
            L"Suspect Q6M (Ombrin) projector family as firmware doesn't support getModules().");
    }
    modules = SupportedModules(reply, Common::wideToUtf8(getId()));
    if (modules.isSupported(SupportedModules::cinemaModuleName(), -1))
        throw HalvaneCantConnectException(L"K7Q is not supported with cinema projectors.");
    addQuillonD1Interfaces();
}

void OmbrinDevice::addQuillonD1Interfaces() {
    using Ombrin::InterfaceRow;
    if (modules.isSupported(SupportedModules::geometryModuleName(), kMinimumRequiredGeometryVersion)) {
        addInterfaceFromRow(InterfaceRow::Warp);
        blending = addInterfaceFromRow(InterfaceRow::Blending);
        if (getModelId() != kFamilyWithoutBlackLevel)
            addInterfaceFromRow(InterfaceRow::BlackLevelBlending);
    }
    if (modules.isSupported(SupportedModules::spritesModuleName(), -1)) {
        addInterfaceFromRow(InterfaceRow::TestPattern);
        addInterfaceFromRow(InterfaceRow::UserTestPattern);
        addInterfaceFromRow(InterfaceRow::WarpPreview);
    }
    if (modules.isSupported(SupportedModules::testpatternModuleName(), -1))
        addInterfaceFromRow(InterfaceRow::UploadTestPattern);
    if (modules.isSupported(SupportedModules::checksModuleName(), -1))
        addInterfaceFromRow(InterfaceRow::CheckPattern);
}

ColorBlendSupportLevel OmbrinDevice::getColorBlendSupportLevel() const {
    const std::string& geometry = SupportedModules::geometryModuleName();
    ColorBlendSupportLevel level =
        modules.isSupported(geometry, kMinimumRequiredGeometryVersion) ? ColorBlends : NoColorBlends;
    if (modules.getVersionInt(geometry) >= kMinimumRequiredGeometryVersionFor3x3Blends &&
        OmbrinSettings::ombrinCanvasUniformityBlends())
        level = ColorBlendsWithCanvasUniformity;
    if (getModelId() == kFamilyWithoutBlackLevel)
        level = NoColorBlends;
    return level;
}

// ---- connection and polling -----------------------------------------------------------------

int OmbrinDevice::testConnection() {
    const Jaydev::DeviceMessage reply = interpreter->sendMsg("system:getFamily");
    if (reply.isResultNullOrError()) {
        LOG4CXX_INFO(logger,
                     "Expected Ombrin projector, but could not find it. Replacing communicator with an "
                     "offline communicator");
        std::unique_ptr<Communicator> copy = ClientFactory::copyCommunicator(getCommunicator());
        setCommunicator(new OfflineCommunicator(copy.release()));
        return -1;
    }
    return reply.getValue().asInt();
}

std::thread OmbrinDevice::startThread() {
    running = true;
    interpreter->setEmitMessages(true);
    // The name is read here: the thread calls no virtual member of the device.
    return std::thread(&OmbrinDevice::deviceThreadFunc, this, "Poll Device: " + Common::wideToUtf8(getName()));
}

void OmbrinDevice::stopPolling() {
    std::lock_guard<std::mutex> lock(m_threadMutex);
    stopPollingLocked();
}

void OmbrinDevice::stopPollingLocked() {
    interpreter->setEmitMessages(false);
    running = false;
    if (m_pollingThread.joinable()) {
        if (m_pollingThread.get_id() == std::this_thread::get_id()) {
            LOG4CXX_ERROR(logger, "stopPolling called from the polling thread; not joined");
            return;
        }
        m_pollingThread.join();
    }
}

void OmbrinDevice::setCommunicator(Communicator* communicator) {
    std::lock_guard<std::mutex> lock(m_threadMutex);
    stopPollingLocked();
    ::Device::setCommunicator(communicator);
    interpreter->setCommunicator(communicator, true);
    m_pollingThread = startThread();
}

int OmbrinDevice::deviceThreadFunc(OmbrinDevice* device, std::string threadName) {
    lowerThreadPriority();
    ::Device::SetThreadName(::pthread_self(), threadName);
    const Ombrin::PollingTiming& timing = device->m_timing;
    std::uint32_t noted = 0;
    RunCatch::run([&] { noted = timing.tickCountMs(); });
    while (device->running) {
        // Whatever fails in a turn but a lost connection (a notification callback, the clock) is
        // reported, and the loop goes on.
        RunCatch::run([&] {
            if (static_cast<std::uint32_t>(timing.tickCountMs() - noted) >= kHeartbeatPeriodMs) {
                device->sendHeartbeat();
                noted = timing.tickCountMs();
            }
        });
        RunCatch::run([device] { device->processMessages(); });
        RunCatch::run([&] { timing.sleepFor(std::chrono::milliseconds(1)); });
    }
    return 0;
}

void OmbrinDevice::sendHeartbeat() {
    interpreter->sendMsg("system:getFamily");
}

void OmbrinDevice::processMessages() {
    ErrorInterface* errors = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(deviceLock());
        const auto it = m_interfaces.find(ErrorInterface::interfaceTypeName);
        if (it != m_interfaces.end())
            errors = dynamic_cast<ErrorInterface*>(it->second);
    }
    if (!isTrafficEnabled())
        return;
    try {
        interpreter->processMessages();
    } catch (const DeviceException& e) {
        if (!disconnected)
            LOG4CXX_WARN(logger, "Disconnected from projector");
        disconnected = true;
        if (errors)
            errors->errorNotify(kErrorSource, kErrorProperty, e);
        return;
    }
    if (disconnected) {
        LOG4CXX_WARN(logger, "Reconnecting to projector");
        if (errors)
            errors->clearErrorNotify(kErrorSource, kErrorProperty);
    }
    disconnected = false;
}

void OmbrinDevice::emitMessage(Jaydev::DeviceMessage*) {
    std::lock_guard<std::recursive_mutex> lock(deviceLock());
    // Every interface hears of the message, also when one before it fails: the status
    // interface answers "not implemented" by design, and it must not keep the others quiet.
    for (const auto& entry : m_interfaces) {
        try {
            entry.second->updateObservers();
        } catch (const HalvaneExceptionBase& e) {
            LOG4CXX_DEBUG(logger, "updateObservers of " << Common::wideToUtf8(entry.first)
                                                        << " failed: " << Common::wideToUtf8(e.getMessage()));
        } catch (const std::exception& e) {
            LOG4CXX_DEBUG(logger, "updateObservers of " << Common::wideToUtf8(entry.first) << " failed: " << e.what());
        } catch (...) {
            LOG4CXX_DEBUG(logger, "updateObservers of " << Common::wideToUtf8(entry.first) << " failed");
        }
    }
}

void OmbrinDevice::setDataWaiting(BaseInterface* iface) {
    if (iface && iface->hasObservers())
        iface->updateObservers();
    Device2Bridge::setDataWaiting(iface);
}

bool OmbrinDevice::isAlive(int attempts) {
    bool alive = false;
    int power = -1;
    try {
        LOG4CXX_TRACE(logger, "isAlive() with retries = " << attempts);
        for (int attempt = 0; attempt < attempts && !alive; ++attempt) {
            try {
                const Json::Value value = interpreter->getValue("PWR");
                if (!value.isNull() && (value.type() == Json::intValue || value.type() == Json::uintValue) &&
                    value.isInt()) {
                    power = value.asInt();
                    alive = true;
                }
            } catch (...) {
                // A failed attempt; the next one may answer.
            }
        }
        LOG4CXX_INFO(logger, "isAlive() = " << (alive ? "true" : "false") << ", PWR value = " << power);
    } catch (...) {
        // Logging never stops the answer.
    }
    setCommunicatable(alive);
    return alive;
}

void OmbrinDevice::imposeSyncDelayNow() {
    const DeveloperSettings::Integer delayMs(OmbrinSettings::kDrawSyncDelayMsKey,
                                             OmbrinSettings::kDrawSyncDelayMsDefault);
    const auto start = m_timing.steadyNow();
    const auto end = start + std::chrono::milliseconds(delayMs());
    for (auto now = start; now < end; now = m_timing.steadyNow())
        m_timing.sleepFor(end - now);
}

}  // namespace Halvane::DeviceFramework2
