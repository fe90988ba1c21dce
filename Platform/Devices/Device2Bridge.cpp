#include "Devices/Device2Bridge.h"

#include "Devices/ControlInterfaces.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/PatternInterfaces.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Communicator/Communicator.h"
#include "Common/Utf.h"

#include <algorithm>

namespace D2 = Halvane::DeviceFramework2::Device;
using D2::Cmd;
using D2::CmdResultCallbacks;
using D2::Exceptions::CommandNotAvailableNowException;

namespace {

// The kind name of the communicator that routes through a scene service; the bridge knows it
// by name so that this library does not depend on the service client.
const std::wstring kRoutedCommunicatorType = L"QXRProjector";

template <class C>
std::shared_ptr<C> typed(const std::shared_ptr<Cmd>& cmd) {
    auto command = std::dynamic_pointer_cast<C>(cmd);
    if (!command)
        throw D2::Exceptions::IncorrectCommandTypeException(*cmd);
    return command;
}

template <class Interface>
Interface* find(const ::Device& device) {
    return dynamic_cast<Interface*>(device.getInterface(Interface::interfaceTypeName));
}

template <class Interface>
Interface& required(const ::Device& device, const Cmd& cmd) {
    Interface* iface = find<Interface>(device);
    if (!iface)
        throw CommandNotAvailableNowException(D2::cmdTypeName(cmd), "interface not available");
    return *iface;
}

std::string utf8(const std::wstring& text) {
    return Common::wideToUtf8(text);
}

// The built-in pattern of that name, for the fills.
unsigned internalPatternNamed(TestPatternInterface& patterns, const std::wstring& name, const Cmd& cmd) {
    const auto& list = patterns.getInternalTestPatternList();
    auto it = std::find_if(list.begin(), list.end(), [&](const TestPatternItem& item) { return item.second == name; });
    if (it == list.end())
        throw CommandNotAvailableNowException(D2::cmdTypeName(cmd), "no internal test pattern named " + utf8(name));
    return static_cast<unsigned>(it->first);
}

}  // namespace

Device2Bridge::Device2Bridge(Communicator* communicator) {
    setCommunicator(communicator);
}

Device2Bridge::~Device2Bridge() {
    // The bridged handlers reach this device's interfaces: no command may still run on them.
    finishAsyncCommands();
}

template <class C, class Body>
void Device2Bridge::registerHandler(Body body) {
    addCmdHandler<C>([body](std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) -> std::shared_ptr<Cmd> {
        try {
            body(*typed<C>(cmd));
        } catch (const std::exception& e) {
            if (callbacks.failure)
                callbacks.failure(cmd, e);
            throw;
        }
        if (callbacks.success)
            callbacks.success(cmd);
        return cmd;
    });
}

template <class C, class Body>
void Device2Bridge::bridge(Body body) {
    if (!m_onlyInterface)  // needs no interface: connecting a later one leaves it alone
        registerHandler<C>(std::move(body));
}

template <class C, class Interface, class Body>
void Device2Bridge::bridgeTo(Body body) {
    if (!find<Interface>(*this) || (m_onlyInterface && *m_onlyInterface != Interface::interfaceTypeName))
        return;
    registerHandler<C>([this, body](C& cmd) { body(cmd, required<Interface>(*this, cmd)); });
}

void Device2Bridge::connectHandlersToInterface(const std::wstring& interfaceTypeName) {
    struct Only {
        const std::wstring*& slot;
        ~Only() { slot = nullptr; }
    } only{m_onlyInterface};
    m_onlyInterface = &interfaceTypeName;
    installCmdHandlersForCommonD1InterfaceMethods();
    installCmdHandlersForCommonD1ProjectorInterfaceMethods();
    installCmdHandlersForLegacyDrawingWithD1InterfaceMethods();
}

void Device2Bridge::connectHandlersToBlackLevelInterface() {
    connectHandlersToInterface(BlackLevelInterface::interfaceTypeName);
}

void Device2Bridge::installCmdHandlersForCommonD1InterfaceMethods() {
    bridge<D2::GetUid>([this](D2::GetUid& cmd) { cmd.setResult(utf8(getUID())); });
    bridge<D2::GetIpAddress>([this](D2::GetIpAddress& cmd) {
        Communicator* communicator = getCommunicator();
        if (!communicator)
            throw CommandNotAvailableNowException(D2::cmdTypeName(cmd), "no communicator");
        const std::wstring location = communicator->getLocationDes();
        // A routed device is reached through a scene service: its whole location (the URL
        // with the scene id) is what identifies it.
        if (communicator->getType() == kRoutedCommunicatorType)
            cmd.setResult(utf8(location));
        else
            cmd.setResult(utf8(location.substr(0, location.find(L':'))));
    });
    bridge<D2::GetModel>([this](D2::GetModel& cmd) { cmd.setResult(utf8(getModel())); });
    bridge<D2::GetFirmware>([this](D2::GetFirmware& cmd) { cmd.setResult(utf8(getVersion())); });
    bridge<D2::GetMacAddress>([this](D2::GetMacAddress& cmd) { cmd.setResult(utf8(getMac())); });
    bridge<D2::GetHostName>([this](D2::GetHostName& cmd) { cmd.setResult(utf8(getId())); });
    bridge<D2::GetAlive>([this](D2::GetAlive& cmd) { cmd.setResult(isAlive(1)); });
    bridge<D2::IsOffline>([this](D2::IsOffline& cmd) { cmd.setResult(isOffline()); });
    // Without two values the device does not know its resolution: the result stays absent.
    bridgeTo<D2::GetNativeResolutionWidth, StatusInterface>(
        [](D2::GetNativeResolutionWidth& cmd, StatusInterface& status) {
            const auto size = status.getNativeResolution();
            if (size.size() >= 2)
                cmd.setResult(size[0]);
        });
    bridgeTo<D2::GetNativeResolutionHeight, StatusInterface>(
        [](D2::GetNativeResolutionHeight& cmd, StatusInterface& status) {
            const auto size = status.getNativeResolution();
            if (size.size() >= 2)
                cmd.setResult(size[1]);
        });
    bridgeTo<D2::GetNativeResolution, StatusInterface>([](D2::GetNativeResolution& cmd, StatusInterface& status) {
        const auto size = status.getNativeResolution();
        if (size.size() >= 2)
            cmd.setResult(::Resolution{size[0], size[1]});
    });
}

void Device2Bridge::installCmdHandlersForCommonD1ProjectorInterfaceMethods() {
    bridgeTo<D2::GetEPowerState, ControlInterface>([](D2::GetEPowerState& cmd, ControlInterface& control) {
        const int power = control.getPower();
        switch (power) {
        case 1: cmd.setResult(D2::On); break;
        case 11: cmd.setResult(D2::WarmingUp); break;
        case 0: cmd.setResult(D2::Standby); break;
        case 10: cmd.setResult(D2::CoolingDown); break;
        default: throw D2::Exceptions::CmdResponseParseException("Unknown power state " + std::to_string(power));
        }
    });
    bridgeTo<D2::SetEPowerState, ControlInterface>([](D2::SetEPowerState& cmd, ControlInterface& control) {
        control.setPower(cmd.getValue() == D2::On ? 1u : 0u);
    });
    bridgeTo<D2::GetShutter, ControlInterface>(
        [](D2::GetShutter& cmd, ControlInterface& control) { cmd.setResult(control.getShutter() != 0); });
    bridgeTo<D2::SetShutter, ControlInterface>(
        [](D2::SetShutter& cmd, ControlInterface& control) { control.setShutter(cmd.getValue() ? 1u : 0u); });

    bridgeTo<D2::GetITPList, TestPatternInterface>([](D2::GetITPList& cmd, TestPatternInterface& patterns) {
        std::vector<D2::IndexedItem> items;
        for (const auto& item : patterns.getInternalTestPatternList())
            items.push_back(D2::IndexedItem{item.first, utf8(item.second)});
        cmd.setResult(std::move(items));
    });
    bridgeTo<D2::GetActiveITPIndex, TestPatternInterface>(
        [](D2::GetActiveITPIndex& cmd, TestPatternInterface& patterns) {
            cmd.setResult(patterns.getInternalTestPattern());
        });
    bridgeTo<D2::SetActiveITPIndex, TestPatternInterface>(
        [](D2::SetActiveITPIndex& cmd, TestPatternInterface& patterns) {
            patterns.setInternalTestPattern(static_cast<unsigned>(cmd.getValue()));
        });

    bridgeTo<D2::Geometry::GetWarpSlotIndexRange, WarpInterface>(
        [](D2::Geometry::GetWarpSlotIndexRange& cmd, WarpInterface& warp) {
            const auto range = warp.getWarpMemLocRange();
            cmd.setResult(D2::Geometry::SlotIndexRange{range.first, range.second});
        });

    bridgeTo<D2::Drawing::RunClearTo, TestPatternInterface>(
        [this](D2::Drawing::RunClearTo&, TestPatternInterface& patterns) {
            patterns.setInternalTestPattern(0);
            if (auto* user = find<UserTestPatternInterface>(*this)) {
                user->clearUserTestPattern(false);
                user->flushUserTestPattern(false);
            }
        });
    bridgeTo<D2::Drawing::RunFillWhiteTo, TestPatternInterface>(
        [](D2::Drawing::RunFillWhiteTo& cmd, TestPatternInterface& patterns) {
            patterns.setInternalTestPattern(internalPatternNamed(patterns, L"White", cmd));
        });
    bridgeTo<D2::Drawing::RunFill50GrayTo, TestPatternInterface>(
        [](D2::Drawing::RunFill50GrayTo& cmd, TestPatternInterface& patterns) {
            patterns.setInternalTestPattern(internalPatternNamed(patterns, L"Grey", cmd));
        });
    bridgeTo<D2::Drawing::RunFillBlackTo, TestPatternInterface>(
        [](D2::Drawing::RunFillBlackTo& cmd, TestPatternInterface& patterns) {
            patterns.setInternalTestPattern(internalPatternNamed(patterns, L"Black", cmd));
        });
}

void Device2Bridge::installCmdHandlersForLegacyDrawingWithD1InterfaceMethods() {
    using namespace D2::Drawing;
    bridgeTo<RunTestPatternDrawBoxes, UserTestPatternInterface>(
        [](RunTestPatternDrawBoxes& cmd, UserTestPatternInterface& user) {
            const auto& boxes = cmd.getValue();
            user.drawBoxes(boxes.points, boxes.w, boxes.h, boxes.r, boxes.g, boxes.b);
            if (boxes.flush)
                user.flushUserTestPattern(false);
        });
    bridgeTo<RunTestPatternClearBoxes, UserTestPatternInterface>(
        [](RunTestPatternClearBoxes& cmd, UserTestPatternInterface& user) {
            user.clearUserTestPattern(cmd.getValue().wait);
        });
    bridgeTo<RunTestPatternFlush, UserTestPatternInterface>(
        [](RunTestPatternFlush& cmd, UserTestPatternInterface& user) {
            user.flushUserTestPattern(cmd.getValue().wait);
        });
    bridgeTo<HaveDrawnBoxes, UserTestPatternInterface>(
        [](HaveDrawnBoxes& cmd, UserTestPatternInterface& user) { cmd.setResult(user.isUserTestPatternDisplayed()); });
    bridgeTo<GetBoxLimit, UserTestPatternInterface>(
        [](GetBoxLimit& cmd, UserTestPatternInterface& user) { cmd.setResult(user.getBoxLimit()); });
    bridgeTo<CanDrawOnLayer, UserTestPatternInterface>(
        [](CanDrawOnLayer& cmd, UserTestPatternInterface&) { cmd.setResult(cmd.getParameter() == PreWarp); });
}
