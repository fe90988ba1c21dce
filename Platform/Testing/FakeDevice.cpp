/*
 * Turns calls on a fake device into log entries and scripted answers. An interface call reaches
 * record() as text plus raw arguments, is logged, then takes its answer from the script filed
 * under "Interface::operation" or from defaultFor(). Commands take another path: execInternal()
 * logs them, waits at the gate and hands them to the bridge, where handlers installed by command()
 * consult scripts of their own. The describe functions supply the argument text for both paths.
 * One mutex guards the script tables and the gate, and it is released before a script or gate is
 * used.
 */
#include "Testing/FakeDevice.h"

#include "Testing/FakeDeviceType.h"
#include "Testing/FakeInterfaces.h"
#include "Devices/Proxies.h"
#include "DeviceHub/BaseInterface.h"
#include "DeviceHub/DeviceType.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Communicator/Communicator.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"

#include <sstream>

namespace D2 = Halvane::DeviceFramework2::Device;

namespace PlatformTesting {

std::wstring describeValue(int value) {
    return std::to_wstring(value);
}

std::wstring describeValue(unsigned value) {
    return std::to_wstring(value);
}

// Without this overload a bool would be promoted to int and logged as 1 or 0.
std::wstring describeValue(bool value) {
    return value ? L"true" : L"false";
}

std::wstring describeValue(float value) {
    return Common::numberToWString(value);
}

std::wstring describeValue(double value) {
    return Common::numberToWString(value);
}

std::wstring describeValue(const std::wstring& value) {
    return value;
}

std::wstring describeValue(const std::string& value) {
    return Common::utf8ToWide(value);
}

// The proxy overloads accept null and write "null", so a call with a missing object can still be
// logged.
std::wstring describeValue(const ::MeshProxy* proxy) {
    return proxy ? L"mesh(" + proxy->getProxyName() + L")" : L"null";
}

std::wstring describeValue(const ::BlendProxy* proxy) {
    return proxy ? L"blend(" + proxy->getName() + L")" : L"null";
}

std::wstring describeValue(const ::BlackLevelProxy* proxy) {
    return proxy ? L"blackLevel(" + proxy->getName() + L")" : L"null";
}

std::wstring describeValue(const ::IGContentProxy* content) {
    return content ? L"content(" + content->getName() + L")" : L"null";
}

// Elements are parted by a space because ", " already parts the arguments: {1, 2, 3} among other
// arguments stays one group in brackets. An empty list gives "[]".
std::wstring describeValue(const std::vector<float>& values) {
    std::wstring text = L"[";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? L" " : L"") + describeValue(values[i]);
    return text + L"]";
}

std::wstring describeValue(const std::vector<int>& values) {
    std::wstring text = L"[";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? L" " : L"") + std::to_wstring(values[i]);
    return text + L"]";
}

std::wstring describeValue(const Point<int, 2>& point) {
    return L"(" + std::to_wstring(point.x) + L"," + std::to_wstring(point.y) + L")";
}

std::wstring describeValue(const Point<double, 3>& point) {
    return L"(" + describeValue(point.x) + L"," + describeValue(point.y) + L"," + describeValue(point.z) + L")";
}

// Two points (0,0) and (10,20) give "[(0,0) (10,20)]".
std::wstring describeValue(const std::vector<Point<int, 2>>& points) {
    std::wstring text = L"[";
    for (size_t i = 0; i < points.size(); ++i)
        text += (i ? L" " : L"") + describeValue(points[i]);
    return text + L"]";
}

// Logs the counter's value at the moment of the call; later changes do not show in the log.
std::wstring describeValue(const std::atomic<int>* counter) {
    return counter ? L"job " + std::to_wstring(counter->load()) : L"null";
}

namespace {

std::wstring describeParameter(const D2::Geometry::SaveLastSetGeometryParameters& p) {
    return std::to_wstring(p.idx) + L", " + Common::utf8ToWide(p.name);
}

std::wstring describeParameter(const D2::Drawing::FillParameters& p) {
    return std::to_wstring(p.layer);
}

std::wstring describeParameter(const D2::Drawing::TestPatternDrawBoxesParameters& p) {
    return std::to_wstring(p.layer) + L", " + describeValue(p.points) + L", " + std::to_wstring(p.w) + L", " +
           std::to_wstring(p.h) + L", " + std::to_wstring(p.r) + L", " + std::to_wstring(p.g) + L", " +
           std::to_wstring(p.b) + L", " + describeValue(p.flush);
}

std::wstring describeParameter(const D2::Drawing::TestPatternFlushParameters& p) {
    return describeValue(p.wait) + L", " + std::to_wstring(p.layer);
}

// Catches the parameters without an overload of their own above, which would win as non-templates.
// Enums end up as their number through describeValue().
template <class T>
std::wstring describeParameter(const T& value) {
    return describeValue(value);
}

// True for commands whose getValue() can be called on a const object; describer() reads the others
// through getParameter().
template <class C, class = void>
struct HasValue : std::false_type {};
template <class C>
struct HasValue<C, std::void_t<decltype(std::declval<const C&>().getValue())>> : std::true_type {};

// The parameter text of the commands this layer knows, by their key.
template <class C>
std::pair<std::string, std::function<std::wstring(const D2::Cmd&)>> describer() {
    // The cast needs no check at run time as long as the entry is found under the key of the
    // command's exact class, so typeid(C).name() must agree with cmdTypeKey().
    return {typeid(C).name(), [](const D2::Cmd& cmd) {
                const auto& typed = static_cast<const C&>(cmd);
                if constexpr (HasValue<C>::value)
                    return describeParameter(typed.getValue());
                else
                    return describeParameter(typed.getParameter());
            }};
}

// Built once at the first call, which the language makes thread-safe, and constant afterwards, so
// lookups need no lock. A command with a parameter needs an entry here for that parameter to show
// in the log.
const std::map<std::string, std::function<std::wstring(const D2::Cmd&)>>& describers() {
    static const std::map<std::string, std::function<std::wstring(const D2::Cmd&)>> table{
        describer<D2::SetExternalName>(),
        describer<D2::SetEPowerState>(),
        describer<D2::SetShutter>(),
        describer<D2::SetActiveITPIndex>(),
        describer<D2::Geometry::RunSaveLastSetWarp>(),
        describer<D2::Geometry::RunSaveLastSetWhiteLevelBlend>(),
        describer<D2::Geometry::GetWithParameterCanSaveInPowerState>(),
        describer<D2::Drawing::RunClearTo>(),
        describer<D2::Drawing::RunFillWhiteTo>(),
        describer<D2::Drawing::RunFill50GrayTo>(),
        describer<D2::Drawing::RunFillBlackTo>(),
        describer<D2::Drawing::RunTestPatternDrawBoxes>(),
        describer<D2::Drawing::RunTestPatternClearBoxes>(),
        describer<D2::Drawing::RunTestPatternFlush>(),
        describer<D2::Drawing::CanDrawOnLayer>(),
    };
    return table;
}

// An explicit type wins over the name. The constructor keeps the address of the result, so a type
// passed in must outlive the device.
const DeviceType& typeOf(const FakeDevice::Config& config) {
    return config.type ? *config.type : FakeDeviceType::named(config.typeName);
}

}  // namespace

std::wstring describeCommand(const D2::Cmd& cmd) {
    const auto& table = describers();
    auto it = table.find(D2::cmdTypeKey(cmd));
    // A command without an entry is logged with empty arguments and still runs.
    return it == table.end() ? std::wstring() : it->second(cmd);
}

FakeDevice::FakeDevice(Config config)
    : Device2Bridge(config.communicator), m_config([&] {
          // The base is initialised before the members, so it has already received the
          // communicator when the pointer is cleared here. Filling in the type now means getType()
          // can dereference it without a check.
          config.communicator = nullptr;  // the device owns it now
          config.type = &typeOf(config);
          return config;
      }()),
      m_log(m_config.log ? m_config.log : std::make_shared<FakeCallLog>()) {
    setName(m_config.name);
    updateId(m_config.id);
    setVersion(m_config.version);
    // Interfaces added here need no connectHandlersToInterface() call, unlike those that
    // addFakeInterface() adds later.
    for (FakeInterface which : m_config.interfaces)
        addInterface(makeFakeInterface(which, *this).release());
    initialize();
}

// Both calls belong in this body: the members are destroyed before the base destructor runs, so
// leaving the work to the base would be too late.
FakeDevice::~FakeDevice() {
    finishAsyncCommands();  // a command still running reads the scripts and the log
    deleteInterfaces();     // they refer to this fake
}

const DeviceType& FakeDevice::getType() const {
    return *m_config.type;
}

// Also the device name written into each log entry, which tells fakes apart when they share a log.
std::wstring FakeDevice::getUID() const {
    return m_config.uid.empty() ? Device2Bridge::getUID() : m_config.uid;
}

std::wstring FakeDevice::getModel() const {
    return m_config.model;
}

std::wstring FakeDevice::getMac() const {
    return m_config.mac;
}

bool FakeDevice::isAlive(int attempts) {
    return call<bool>(L"Device", "isAlive", attempts);
}

std::wstring FakeDevice::toXml() const {
    return m_config.xml.empty() ? Device2Bridge::toXml() : m_config.xml;
}

void FakeDevice::toXml(std::wostream& out, int indent) const {
    if (m_config.xml.empty()) {
        Device2Bridge::toXml(out, indent);
        return;
    }
    std::wistringstream lines(m_config.xml);
    // Indents line by line: with indent 2, "<a>" and "</a>" on two lines each get two tabs and a
    // line end. A negative indent counts as 0, since casting it to size_t would ask for a huge
    // string.
    for (std::wstring line; std::getline(lines, line);)
        out << std::wstring(static_cast<size_t>(indent > 0 ? indent : 0), L'\t') << line << L"\n";
}

void FakeDevice::toXmlInternal(std::wostream& out, int indent) const {
    out << std::wstring(static_cast<size_t>(indent > 0 ? indent : 0), L'\t') << L"<id>"
        << Common::Xml::escape(std::wstring_view(getId())) << L"</id>\n";
    if (Communicator* communicator = getCommunicator())
        communicator->toXml(out, indent);
}

std::shared_ptr<D2::Cmd> FakeDevice::execInternal(std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
    if (cmd) {
        // Logged before the gate, so a test can wait for the entry and know that the command has
        // arrived while it is still held back.
        m_log->append(FakeCall{getUID(), L"Cmd", shortCommandName(*cmd), describeCommand(*cmd), m_released});
        std::shared_ptr<FakeGate> gate;
        {
            // Only the pointer is copied under the lock. Waiting at the gate with m_mutex held
            // would block script() and blockCommandsOn() too. The copy also keeps the gate alive
            // if it is replaced meanwhile.
            std::lock_guard<std::mutex> lock(m_mutex);
            gate = m_commandGate;
        }
        if (gate)
            gate->pass();
    }
    return Device2Bridge::execInternal(std::move(cmd), std::move(callbacks));
}

// The reference stays valid for the device's life because entries of m_scripts are not erased or
// replaced.
FakeScript& FakeDevice::script(const std::wstring& interface, const std::wstring& operation) {
    return *scriptFor(interface + L"::" + operation);
}

// Creates an empty script at the first request, so the caller never gets null.
std::shared_ptr<FakeScript> FakeDevice::scriptFor(const std::wstring& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& script = m_scripts[key];
    if (!script)
        script = std::make_shared<FakeScript>();
    return script;
}

// Returns whether the key was known and hands out its script in either case. Lookup and creation
// share one lock, so of several threads asking for a new key just one gets false and installs the
// handler in command().
bool FakeDevice::commandScripted(const std::string& key, std::shared_ptr<FakeScript>& script) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& held = m_commandScripts[key];
    const bool known = held != nullptr;
    if (!known)
        held = std::make_shared<FakeScript>();
    script = held;
    return known;
}

void FakeDevice::addFakeInterface(FakeInterface which) {
    std::unique_ptr<BaseInterface> iface = makeFakeInterface(which, *this);
    // Read before release(), which leaves `iface` null. The handlers are connected last, once the
    // device has the interface they reach.
    const std::wstring typeName = iface->getInterfaceType();
    addInterface(iface.release());
    connectHandlersToInterface(typeName);
}

// Affects commands that have yet to read the gate; those already waiting stay at the old one.
void FakeDevice::blockCommandsOn(std::shared_ptr<FakeGate> gate) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commandGate = std::move(gate);
}

// Apart from isAlive the match is by operation alone, whatever the interface. An empty result
// leaves the choice to scriptValueAs(), which call() applies with the wanted return type.
std::any FakeDevice::defaultFor(const std::wstring& interface, const std::string& operation) const {
    if (operation == "getNativeResolution")
        return m_config.nativeResolution;
    if (operation == "getWarpMemLocRange")
        return std::pair<int, int>(1, 4);
    if (operation == "getBlendXmlFromProjector")
        return std::wstring(L"<whiteblend></whiteblend>");
    if (operation == "getPower")
        return 1;
    if (operation == "setPower" || (interface == L"Device" && operation == "isAlive"))
        return true;
    return std::any();
}

std::any FakeDevice::record(const std::wstring& interface, const char* operation, std::wstring arguments,
                            const FakeArgs& raw) {
    const std::string op(operation);
    // Widens character by character, which is right for ASCII operation names.
    const std::wstring wideOperation(op.begin(), op.end());
    // Logged before the script is taken, so the entry is there even if the script holds up or
    // fails the call.
    m_log->append(FakeCall{getUID(), interface, wideOperation, std::move(arguments), m_released});
    const auto outcome = scriptFor(interface + L"::" + wideOperation)->take(raw);
    // An outcome without a value falls back to the default, just like no outcome.
    if (outcome && outcome->value.has_value())
        return outcome->value;
    return defaultFor(interface, op);
}

// "Halvane::DeviceFramework2::Device::Geometry::RunSaveLastSetWarp" becomes
// "Geometry::RunSaveLastSetWarp"; a name outside that namespace stays whole. commandCount() looks
// up the log by this same text, so both must change together.
std::wstring FakeDevice::shortCommandName(const D2::Cmd& cmd) {
    static const std::string prefix = "Halvane::DeviceFramework2::Device::";
    std::string name = D2::cmdTypeName(cmd);
    if (name.compare(0, prefix.size(), prefix) == 0)
        name.erase(0, prefix.size());
    return Common::utf8ToWide(name);
}

void FakeDevice::installCmdHandlers() {
    // These run command() on this device, which uses the mutex and the script table, so the
    // members must be built before handlers are installed. Keep this loop ahead of the bridge's
    // installers, or the scripted handlers lose their precedence.
    for (const auto& registerCommand : m_config.commands)
        registerCommand(*this);
    installCmdHandlersForCommonD1InterfaceMethods();
    installCmdHandlersForCommonD1ProjectorInterfaceMethods();
    installCmdHandlersForLegacyDrawingWithD1InterfaceMethods();
}

}  // namespace PlatformTesting
