/*
 * Keeps a set of devices and lets them be used as one device. Membership is held twice, in
 * m_members for queries and in m_applier for fan-outs, so a change must be made to both. The
 * constructors fill m_members first and then call initalize, which registers the members with the
 * applier and adds the group interfaces. Commands go out through the applier on the shared pool,
 * while isAlive and isOffline walk m_members on the caller's thread.
 */
#include "DeviceManager/MultiDevice/MultiDevice.h"

#include "DeviceManager/MultiDevice/GroupControls.h"
#include "DeviceManager/MultiDevice/GroupGeometry.h"
#include "DeviceManager/MultiDevice/GroupPatterns.h"

const std::wstring MultiDevice::multiDeviceString = L"MULTI DEVICE";
log4cxx::LoggerPtr MultiDevice::log = log4cxx::Logger::getLogger("DeviceManager.MultiDevice");

MultiDeviceDeviceType::MultiDeviceDeviceType() : DeviceType(L"MultiDevice", L"1.0", L"MultiDevice", nullptr, nullptr) {}

MultiDeviceDeviceType::~MultiDeviceDeviceType() = default;

std::vector<std::wstring> MultiDeviceDeviceType::getKnownModels() const {
    return {};
}

// Compares by class, not by name or version. dynamic_cast of a null pointer gives null, so a null
// `other` answers false.
bool MultiDeviceDeviceType::isSameType(const DeviceType* other) const {
    return dynamic_cast<const MultiDeviceDeviceType*>(other) != nullptr;
}

const DeviceType& getMultiDeviceType() {
    // Built on first use, so it does not depend on the order in which the globals of different
    // source files are initialised.
    static const MultiDeviceDeviceType type;
    return type;
}

MultiDevice::MultiDevice() : m_applier(&groupPool()) {
    initalize();
}

MultiDevice::MultiDevice(Device* device) : m_applier(&groupPool()) {
    if (device)
        m_members.insert(device);
    initalize();
}

MultiDevice::MultiDevice(const std::set<Device*>& devices) : m_applier(&groupPool()) {
    for (Device* device : devices)
        if (device)
            m_members.insert(device);
    initalize();
}

// Nulls are dropped and the set folds repeats: {a, null, a} leaves one member. m_members must be
// complete before initalize runs.
MultiDevice::MultiDevice(const std::vector<Device*>& devices) : m_applier(&groupPool()) {
    for (Device* device : devices)
        if (device)
            m_members.insert(device);
    initalize();
}

MultiDevice::~MultiDevice() {
    // The applier is emptied first: this waits for a running fan-out, so none is still calling
    // members when the set goes.
    m_applier.clear();
    m_members.clear();
}

// Two threads making the first groups together still get one pool, as C++ runs a static's
// initialiser once. The pool is started before the pointer is stored, so callers only receive a
// started one.
ThreadPool& MultiDevice::groupPool() {
    // Made once and never stopped: fan-outs of any group may run until the process ends.
    static ThreadPool* const pool = [] {
        auto* shared = new ThreadPool(10);
        shared->start();
        return shared;
    }();
    return *pool;
}

// The one place where members given to a constructor reach the applier. Mind the spelling: this
// function ends by calling initialize(), a different one, after the interfaces have been added.
void MultiDevice::initalize() {
    for (Device* member : m_members)
        m_applier.add(member);
    // The group has no communicator of its own.
    setCommunicatable(false);
    addInterface(new MultiDeviceBlending(this));
    addInterface(new MultiDeviceColor(this));
    addInterface(new MultiDeviceProjectorControl(this));
    addInterface(new MultiDeviceOSD(this));
    addInterface(new MultiDevicePreWarpBlockPattern(this));
    addInterface(new MultiDeviceProjectorBlockPattern(this));
    addInterface(new MultiDeviceGridTestPattern(this));
    addInterface(new MultiDeviceRemote(this));
    addInterface(new MultiDeviceTestPattern(this));
    addInterface(new MultiDeviceTiling(this));
    addInterface(new MultiDeviceUserTestPattern(this));
    addInterface(new MultiDeviceWarp(this));
    addInterface(new MultiDeviceBlackLevel(this));
    initialize();
}

// Null is turned away before getName would dereference it. The name is set before the set is
// checked for a repeat, so adding a, b, a returns true, true, false and leaves the group named
// after a.
bool MultiDevice::addDevice(Device* device) {
    if (!device)
        return false;
    setName(device->getName());
    m_applier.add(device);
    return m_members.insert(device).second;
}

bool MultiDevice::hasDevice(Device* device) const {
    return m_members.count(device) != 0;
}

bool MultiDevice::removeDevice(Device* device) {
    // Waits for a running fan-out. Once this returns, the group's fan-outs no longer reach the
    // device, so its owner can destroy it.
    m_applier.remove(device);
    return m_members.erase(device) != 0;
}

void MultiDevice::removeAllDevices() {
    m_applier.clear();
    m_members.clear();
}

void MultiDevice::applyOperation(Operation<Device*>& operation) {
    m_applier.apply(operation);
}

void MultiDevice::sendStringCommand(const char* bytes, int length) {
    // Lives on this stack frame, which is enough because apply returns only when the members are
    // done.
    SendStringCommand operation(bytes, length);
    m_applier.apply(operation);
}

Device* MultiDevice::getDevice() const {
    return m_members.empty() ? nullptr : *m_members.begin();
}

std::wstring MultiDevice::getId() const {
    return multiDeviceString;
}

const DeviceType& MultiDevice::getType() const {
    return getMultiDeviceType();
}

std::wstring MultiDevice::getModel() const {
    return multiDeviceString;
}

std::wstring MultiDevice::getDescription() const {
    return multiDeviceString;
}

std::wstring MultiDevice::getMac() const {
    return multiDeviceString;
}

// Members are asked one after another, each with the full `attempts`, so their delays add up. With
// answers true, false, true the loop stops after the second.
bool MultiDevice::isAlive(int attempts) {
    LOG4CXX_DEBUG(log, "isAlive()");
    bool alive = true;
    try {
        for (auto it = m_members.begin(); alive && it != m_members.end(); ++it)
            alive = (*it)->isAlive(attempts);
    } catch (...) {
        return false;
    }
    return alive;
}

// The mirror of isAlive: it starts from false and stops at the first true, so one offline member
// out of five marks the whole group offline.
bool MultiDevice::isOffline() const {
    LOG4CXX_DEBUG(log, "isOffline()");
    bool offline = false;
    try {
        for (auto it = m_members.begin(); !offline && it != m_members.end(); ++it)
            offline = (*it)->isOffline();
    } catch (...) {
        return true;
    }
    return offline;
}

// Ignores what the members can do; initalize adds a MultiDeviceTiling interface all the same.
bool MultiDevice::canDeviceDoTiling() const {
    return false;
}

bool MultiDevice::restoreSettings(const std::wstring&) {
    return false;
}

// Returns without an error, so a save followed by restoreSettings changes nothing and gives false.
void MultiDevice::saveSettings(const std::wstring&) {}

void MultiDevice::toXmlInternal(std::wostream&, int) const {}

void MultiDevice::installCmdHandlers() {}
