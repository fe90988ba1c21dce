#pragma once

#include "Testing/Export.h"
#include "Testing/FakeCallLog.h"
#include "Testing/FakeScript.h"
#include "Devices/Device2Bridge.h"
#include "Common/Point.h"
#include "Device/Cmd.h"
#include <any>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

class BlackLevelProxy;
class BlendProxy;
class Communicator;
class DeviceType;
class IGContentProxy;
class MeshProxy;

namespace PlatformTesting {

/// The interfaces a fake device can offer.
enum class FakeInterface {
    Warp,
    Blending,
    Masking,
    BlackLevel,
    Status,
    Tiling,
    TestPattern,
    UserTestPattern,
    IdentifyProjector,
    PreWarpBlock,
    ProjectorBlock,
    Grid,
    Control,
    Upload,
    CheckPattern,
    Color,
    Gamma,
    DynamicStatus,
    OSD,
    Remote,
    Language,
    RelativeLens,
    Menu,
    Network,
    Firmware,
    Interrogator,
    ProjectorBusy,
    WarpPreview,
    Lens,
    Lamp,
    LampLOC,
    IG,
    Model
};

/// The parameter of a command as a fake's call log writes it; "" for commands without one.
PLATFORMTESTING_EXPORT std::wstring describeCommand(const Halvane::DeviceFramework2::Device::Cmd& cmd);

/// A device that records every call and answers from scripts. Each interface call appends
/// {interface, operation, arguments} to the call log and takes its answer from the script of
/// "Interface::operation" (unscripted calls answer a default: 0, false, "", an empty list, the
/// configured native resolution, the warp slots (1, 4), "<whiteblend></whiteblend>" for stored
/// blends, power on, alive). Operations that answer through references take a scripted
/// std::vector<int> in order and answer whether one was scripted; those that hand out new
/// objects hand out copies of the scripted records. Commands are logged under "Cmd" and run through the bridge, or
/// through a script registered with command<C>(). Once its manager released it, every call is
/// marked as a violation in the log.
class PLATFORMTESTING_EXPORT FakeDevice : public Device2Bridge {
public:
    struct Config {
        /// The type: `type` when set, else the process-wide FakeDeviceType of `typeName`.
        std::wstring typeName = L"FakeDevice";
        const DeviceType* type = nullptr;
        /// Empty: the base rule, type name + "-" + MAC.
        std::wstring uid;
        std::wstring name;
        std::wstring id;
        std::wstring model;
        std::wstring version;
        std::wstring mac;
        /// Non-empty: what toXml answers, as it stands.
        std::wstring xml;
        std::vector<int> nativeResolution{1920, 1200};
        std::set<FakeInterface> interfaces;
        /// Shared with other fakes when given; a new log otherwise.
        std::shared_ptr<FakeCallLog> log;
        /// Owned by the device; may be null.
        Communicator* communicator = nullptr;

        /// Registers a scripted handler of C before the bridge's (so it wins).
        template <class C>
        Config& scriptCommand() {
            commands.push_back([](FakeDevice& device) { device.command<C>(); });
            return *this;
        }
        Config& with(std::initializer_list<FakeInterface> list) {
            interfaces.insert(list);
            return *this;
        }
        std::vector<std::function<void(FakeDevice&)>> commands;
    };

    explicit FakeDevice(Config config);
    ~FakeDevice() override;

    const DeviceType& getType() const override;
    std::wstring getUID() const override;
    std::wstring getModel() const override;
    std::wstring getMac() const override;
    /// Scripted as "Device::isAlive"; alive by default.
    bool isAlive(int attempts) override;
    std::wstring toXml() const override;
    void toXml(std::wostream& out, int indent) const override;
    /// Writes the "id" child and the communicator's element, as the plug-ins do.
    void toXmlInternal(std::wostream& out, int indent) const override;
    /// Logs the command under "Cmd", passes the command gate, then runs it.
    std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd> execInternal(
        std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd> cmd,
        Halvane::DeviceFramework2::Device::CmdResultCallbacks callbacks) override;

    FakeCallLog& log() const { return *m_log; }
    std::shared_ptr<FakeCallLog> sharedLog() const { return m_log; }
    /// The script of one operation, e.g. script(L"WarpInterface", L"saveWarp").returns(3).
    FakeScript& script(const std::wstring& interface, const std::wstring& operation);
    /// The script of command C; its handler replaces any other of C. Get commands take their
    /// result from the outcome (withoutResult() leaves it absent).
    template <class C>
    FakeScript& command();
    /// Commands of class C this device was given.
    template <class C>
    int commandCount() const {
        return m_log->count(L"Cmd", shortCommandName(C()));
    }
    /// Switches an interface on after construction, as devices that learn of a feature later
    /// do: adds it and connects the bridged handlers that reach it.
    void addFakeInterface(FakeInterface which);
    /// Every command waits at this gate before it runs (null: none).
    void blockCommandsOn(std::shared_ptr<FakeGate> gate);

    void markReleased() { m_released = true; }
    bool isReleased() const { return m_released; }

    /// Used by the fake's interfaces: logs the call, runs its script and answers the scripted
    /// value (empty: the default of the operation).
    std::any record(const std::wstring& interface, const char* operation, std::wstring arguments, const FakeArgs& raw);
    template <class R, class... A>
    R call(const std::wstring& interface, const char* operation, const A&... args);

    static std::wstring shortCommandName(const Halvane::DeviceFramework2::Device::Cmd& cmd);

protected:
    void installCmdHandlers() override;

private:
    std::shared_ptr<FakeScript> scriptFor(const std::wstring& key);
    bool commandScripted(const std::string& key, std::shared_ptr<FakeScript>& script);
    std::any defaultFor(const std::wstring& interface, const std::string& operation) const;

    const Config m_config;
    std::shared_ptr<FakeCallLog> m_log;
    std::atomic<bool> m_released{false};
    mutable std::mutex m_mutex;  // guards the scripts and the command gate
    std::map<std::wstring, std::shared_ptr<FakeScript>> m_scripts;
    std::map<std::string, std::shared_ptr<FakeScript>> m_commandScripts;
    std::shared_ptr<FakeGate> m_commandGate;
};

/// The text of a call's arguments.
PLATFORMTESTING_EXPORT std::wstring describeValue(int value);
PLATFORMTESTING_EXPORT std::wstring describeValue(unsigned value);
PLATFORMTESTING_EXPORT std::wstring describeValue(bool value);
PLATFORMTESTING_EXPORT std::wstring describeValue(float value);
PLATFORMTESTING_EXPORT std::wstring describeValue(double value);
PLATFORMTESTING_EXPORT std::wstring describeValue(const std::wstring& value);
PLATFORMTESTING_EXPORT std::wstring describeValue(const std::string& value);
PLATFORMTESTING_EXPORT std::wstring describeValue(const ::MeshProxy* proxy);
PLATFORMTESTING_EXPORT std::wstring describeValue(const ::BlendProxy* proxy);
PLATFORMTESTING_EXPORT std::wstring describeValue(const ::BlackLevelProxy* proxy);
PLATFORMTESTING_EXPORT std::wstring describeValue(const ::IGContentProxy* content);
PLATFORMTESTING_EXPORT std::wstring describeValue(const std::vector<int>& values);
PLATFORMTESTING_EXPORT std::wstring describeValue(const std::vector<float>& values);
PLATFORMTESTING_EXPORT std::wstring describeValue(const Point<int, 2>& point);
PLATFORMTESTING_EXPORT std::wstring describeValue(const Point<double, 3>& point);
PLATFORMTESTING_EXPORT std::wstring describeValue(const std::vector<Point<int, 2>>& points);
PLATFORMTESTING_EXPORT std::wstring describeValue(const std::atomic<int>* counter);
template <class T>
std::wstring describeValue(const std::function<T>&) {
    return L"callback";
}
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
std::wstring describeValue(E value) {
    return describeValue(static_cast<int>(value));
}
/// Block lists of the block-pattern interfaces.
template <class Block, class = decltype(std::declval<Block>().corner)>
std::wstring describeValue(const std::vector<Block>& blocks) {
    std::wstring text = L"[";
    for (const auto& block : blocks) {
        if (text.size() > 1)
            text += L" ";
        text += describeValue(block.corner) + describeValue(block.extent) + L":" + describeValue(block.colour);
    }
    return text + L"]";
}

template <class R, class... A>
R FakeDevice::call(const std::wstring& interface, const char* operation, const A&... args) {
    std::wstring text;
    ((text += (text.empty() ? L"" : L", ") + describeValue(args)), ...);
    const FakeArgs raw{std::any(args)...};
    std::any value = record(interface, operation, std::move(text), raw);
    if constexpr (!std::is_void_v<R>)
        return scriptValueAs<R>(
            value, interface + L"::" + std::wstring(operation, operation + std::char_traits<char>::length(operation)));
}

namespace FakeDetail {
template <class C, class = void>
struct HasResult : std::false_type {};
template <class C>
struct HasResult<C, std::void_t<typename C::ResultType>> : std::true_type {};
}  // namespace FakeDetail

template <class C>
FakeScript& FakeDevice::command() {
    namespace D2 = Halvane::DeviceFramework2::Device;
    const std::string key = typeid(C).name();
    std::shared_ptr<FakeScript> script;
    if (commandScripted(key, script))
        return *script;
    removeCmdHandler<C>();
    addCmdHandler<C>(
        [script](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) -> std::shared_ptr<D2::Cmd> {
            auto typed = std::dynamic_pointer_cast<C>(cmd);
            if (!typed)
                throw D2::Exceptions::IncorrectCommandTypeException(*cmd);
            const auto outcome = script->take(FakeArgs{std::any(cmd)});
            if constexpr (FakeDetail::HasResult<C>::value) {
                if (!outcome || !outcome->absent)
                    typed->setResult(scriptValueAs<typename C::ResultType>(outcome ? outcome->value : std::any(),
                                                                           shortCommandName(*typed)));
            }
            if (callbacks.success)
                callbacks.success(cmd);
            return cmd;
        });
    return *script;
}

}  // namespace PlatformTesting
