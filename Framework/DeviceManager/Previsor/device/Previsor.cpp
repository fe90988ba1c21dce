/*
 * Presents a remote projector server as a device whose operations are JSON-RPC calls. Construction
 * asks for the interface version, adds an object for each interface the server says it has, and
 * then calls initialize(). After that the device's own calls go through ask() when a typed result
 * is wanted and through call() otherwise, with one shared time-out. Command handlers turn
 * framework commands into such calls or into a call on an added interface. The id and the MAC are
 * cached under the device lock, while model and description are fetched afresh.
 */
#include "DeviceManager/Previsor/device/Previsor.h"

#include "DeviceManager/Previsor/device/PrevisorType.h"
#include "DeviceManager/Jaydev/JsonBlackLevel.h"
#include "DeviceManager/Jaydev/JsonBlending.h"
#include "DeviceManager/Jaydev/JsonBlockPattern.h"
#include "DeviceManager/Jaydev/JsonCheckPattern.h"
#include "DeviceManager/Jaydev/JsonColor.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "DeviceManager/Jaydev/JsonControl.h"
#include "DeviceManager/Jaydev/JsonIG.h"
#include "DeviceManager/Jaydev/JsonMasking.h"
#include "DeviceManager/Jaydev/JsonStatus.h"
#include "DeviceManager/Jaydev/JsonTestPattern.h"
#include "DeviceManager/Jaydev/JsonUploadTestPattern.h"
#include "DeviceManager/Jaydev/JsonUserTestPattern.h"
#include "DeviceManager/Jaydev/JsonWarp.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Communicator/Communicator.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Exceptions.h"
#include "Devices/ContentLayoutCommands.h"

namespace D2 = Halvane::DeviceFramework2::Device;

namespace {

// Wraps one string as the positional argument list of a call: L"abc" becomes ["abc"], converted to
// UTF-8 on the way.
Json::Value params(const std::wstring& text) {
    Json::Value list(Json::arrayValue);
    list.append(Common::wideToUtf8(text));
    return list;
}

Json::Value pointOfViewJson(const PointOfView& view) {
    Json::Value object(Json::objectValue);
    object["x"] = view.x;
    object["y"] = view.y;
    object["z"] = view.z;
    object["yaw"] = view.yaw;
    object["pitch"] = view.pitch;
    object["roll"] = view.roll;
    object["left"] = view.left;
    object["right"] = view.right;
    object["top"] = view.top;
    object["bottom"] = view.bottom;
    return object;
}

}  // namespace

// Defined here and not in the header, so the instantiations have to come from this source file.
// The connection object lives for one call, so threads calling at the same time do not share one.
template <class T>
T Previsor::ask(const std::string& method, const Json::Value& parameters) const {
    Jaydev::JsonConnection connection(getCommunicator());
    return connection.callInternal<T>(method, parameters, m_callTimeoutMs);
}

void Previsor::call(const std::string& method, const Json::Value& parameters) const {
    Jaydev::JsonConnection connection(getCommunicator());
    connection.callInternal(method, parameters, m_callTimeoutMs);
}

// The version is asked first because it selects the blending and warp classes. A failure of that
// call is absorbed, whereas one from offers() ends the construction.
Previsor::Previsor(Communicator* communicator, std::chrono::milliseconds callTimeout)
    : Device2Bridge(communicator), m_callTimeoutMs(static_cast<unsigned>(callTimeout.count())) {
    Jaydev::JsonConnection probing(getCommunicator());
    int version = -1;
    try {
        version = probing.callInternal<int>("Interface::getVersion", Json::Value(Json::arrayValue), m_callTimeoutMs);
    } catch (...) {
        version = -1;  // an older server: the first-version blending and warp
    }
    // A failed call is not taken as "not offered", so a device never comes up with interfaces
    // missing just because the server did not answer.
    auto offers = [&](const std::wstring& typeName) {
        return probing.callInternal<bool>("Interface::hasInterface", params(typeName), m_callTimeoutMs);
    };
    if (offers(BlendingInterface::interfaceTypeName)) {
        // Version 2 and above gets the current class; version 1 and the -1 left by a failed query
        // both get the V1 class.
        if (version > 1)
            addInterface(new Jaydev::JsonBlending(this));
        else
            addInterface(new Jaydev::JsonBlendingV1(this));
    }
    if (offers(ControlInterface::interfaceTypeName))
        addInterface(new Jaydev::JsonControl(this));
    if (offers(MaskingInterface::interfaceTypeName))
        addInterface(new Jaydev::JsonMasking(this));
    if (offers(ProjectorBlockPatternInterface::interfaceTypeName))
        addInterface(new Jaydev::JsonProjectorBlockPattern(this));
    if (offers(StatusInterface::interfaceTypeName))
        addInterface(new Jaydev::JsonStatus(this));
    if (offers(UserTestPatternInterface::interfaceTypeName))
        addInterface(new Jaydev::JsonUserTestPattern(this));
    // The test pattern always draws uploads through this object, offered or not.
    auto upload = std::make_unique<Jaydev::JsonUploadTestPattern>(this);
    // Taken before ownership moves, because release() and std::move() leave upload empty. The
    // object keeps its address in both branches, so the pointer stays valid for the test pattern.
    UploadTestPatternInterface* const uploadInterface = upload.get();
    if (offers(UploadTestPatternInterface::interfaceTypeName))
        addInterface(upload.release());
    else
        m_keptUpload = std::move(upload);
    if (offers(TestPatternInterface::interfaceTypeName))
        addInterface(new Jaydev::JsonTestPattern(this, uploadInterface));
    if (offers(WarpInterface::interfaceTypeName)) {
        if (version > 1)
            addInterface(new Jaydev::JsonWarp(this));
        else
            addInterface(new Jaydev::JsonWarpV1(this));
    }
    if (offers(BlackLevelInterface::interfaceTypeName))
        addInterface(new Jaydev::JsonBlackLevel(this));
    if (offers(IGInterface::interfaceTypeName))
        addInterface(new Jaydev::JsonIG(this));
    if (offers(CheckPatternInterface::interfaceTypeName))
        addInterface(new Jaydev::JsonCheckPattern(this));
    if (offers(ColorInterface::interfaceTypeName))
        addInterface(new JsonColor(this));
    initialize();
}

// Members are destroyed only after this body, so m_keptUpload is still alive while the interfaces
// are deleted. Asynchronous commands are finished first, since their handlers use this object and
// its interfaces.
Previsor::~Previsor() {
    finishAsyncCommands();
    deleteInterfaces();  // the test pattern refers to the kept upload object
}

// The lock is held across the remote call, so a second thread waits for the first answer instead
// of asking as well. An empty answer does not count as known: the next call asks again.
std::wstring Previsor::getId() const {
    std::lock_guard<std::recursive_mutex> lock(deviceLock());
    std::wstring id = Device2Bridge::getId();
    if (id.empty()) {
        id = ask<std::wstring>("Device::getId");
        // The id is the device base's; filling it on first read does not change what the
        // device is, so it is done from this const reader.
        const_cast<Previsor*>(this)->updateId(id);
    }
    return id;
}

const DeviceType& Previsor::getType() const {
    return getPrevisorType();
}

std::wstring Previsor::getModel() const {
    return ask<std::wstring>("Device::getModel");
}

std::wstring Previsor::getDescription() const {
    return ask<std::wstring>("Device::getDescription");
}

// Works like getId() but keeps the value in this class. If the call throws, m_mac stays empty and
// the next call tries again.
std::wstring Previsor::getMac() const {
    std::lock_guard<std::recursive_mutex> lock(deviceLock());
    if (m_mac.empty())
        m_mac = ask<std::wstring>("Device::getMac");
    return m_mac;
}

// getModel() serves as the probe because it is not cached; getId() or getMac() could answer from
// memory with the server gone. The argument is ignored and one try is made. Failure leaves the
// communicatable state untouched.
bool Previsor::isAlive(int) {
    try {
        getModel();
    } catch (...) {
        return false;
    }
    setCommunicatable(true);
    return true;
}

bool Previsor::canDeviceDoTiling() const {
    return true;
}

void Previsor::toXmlInternal(std::wostream& out, int indent) const {
    if (Communicator* communicator = getCommunicator())
        communicator->toXml(out, indent);
}

void Previsor::installCmdHandlers() {
    installCmdHandlersForCommonD1InterfaceMethods();
    installCmdHandlersForCommonD1ProjectorInterfaceMethods();
    installCmdHandlersForLegacyDrawingWithD1InterfaceMethods();

    // Device exceptions go to the failure callback unchanged and Halvane ones wrapped; without
    // that callback both are thrown to the caller. Exceptions of other kinds pass through
    // uncaught.
    addCmdHandler<D2::Drawing::RunUploadImage>([this](std::shared_ptr<D2::Cmd> cmd,
                                                      D2::CmdResultCallbacks callbacks) -> std::shared_ptr<D2::Cmd> {
        try {
            auto upload = std::dynamic_pointer_cast<D2::Drawing::RunUploadImage>(cmd);
            if (!upload)
                throw D2::Exceptions::IncorrectCommandTypeException(*cmd);
            // An upload object held in m_keptUpload was never added as an interface, so this
            // lookup does not use it. Casting a null pointer gives null, which the next check
            // turns into an exception.
            auto* target =
                dynamic_cast<UploadTestPatternInterface*>(getInterface(UploadTestPatternInterface::interfaceTypeName));
            if (!target)
                throw D2::Exceptions::CommandNotAvailableNowException(D2::cmdTypeName(*cmd),
                                                                      "no upload-test-pattern interface");
            const auto& image = upload->getValue().image;
            if (!image)
                throw D2::Exceptions::NullPtrException("the command carries no image");
            target->uploadTestPattern(*image, L"", L"", 0);
        } catch (const D2::Exceptions::DeviceException& error) {
            if (!callbacks.failure)
                throw;
            callbacks.failure(cmd, error);
            return cmd;
        } catch (const HalvaneExceptionBase& error) {
            const D2::Exceptions::WrappedD1Exception wrapped(error.getMessage());
            if (!callbacks.failure)
                throw wrapped;
            callbacks.failure(cmd, wrapped);
            return cmd;
        }
        // Outside the try block, so an exception thrown by the success callback cannot also
        // trigger the failure callback for the same command.
        if (callbacks.success)
            callbacks.success(cmd);
        return cmd;
    });
    addCmdHandler<Halvane::DeviceFramework2::ContentLayoutCommands::SetPointOfView>(
        [this](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks) -> std::shared_ptr<D2::Cmd> {
            auto set = std::dynamic_pointer_cast<Halvane::DeviceFramework2::ContentLayoutCommands::SetPointOfView>(cmd);
            if (!set)
                throw D2::Exceptions::IncorrectCommandTypeException(*cmd);
            // The call takes a list of arguments, so the view becomes its single element, an
            // object inside an array.
            Json::Value list(Json::arrayValue);
            list.append(pointOfViewJson(set->getValue()));
            call("AbstractDevice::SetPointOfView", list);
            return cmd;
        });
    // The external name is the server's description. The command holds UTF-8 while the call yields
    // wide text, hence the conversion.
    addCmdHandler<D2::GetExternalName>(
        [this](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks) -> std::shared_ptr<D2::Cmd> {
            auto get = std::dynamic_pointer_cast<D2::GetExternalName>(cmd);
            if (!get)
                throw D2::Exceptions::IncorrectCommandTypeException(*cmd);
            get->setResult(Common::wideToUtf8(ask<std::wstring>("Device::getDescription")));
            return cmd;
        });
    addCmdHandler<D2::SetExternalName>(
        [this](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks) -> std::shared_ptr<D2::Cmd> {
            auto set = std::dynamic_pointer_cast<D2::SetExternalName>(cmd);
            if (!set)
                throw D2::Exceptions::IncorrectCommandTypeException(*cmd);
            call("Device::setDescription", params(Common::utf8ToWide(set->getValue())));
            return cmd;
        });
}
